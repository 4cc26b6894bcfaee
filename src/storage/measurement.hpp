#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "record/fill.hpp"

namespace tankwright::storage {

// One entry of the blender's log.
struct Measurement {
  std::optional<std::string> Id;  // decimal row id; absent before the entry is stored
  std::int64_t Timestamp = 0;     // Unix seconds
  float Oxygen = 0;
  float Helium = 0;
  float Temperature = 0;
  float Pressure = 0;
  std::int32_t TankPressure = 0;
  std::int32_t Mod = 0;
  std::string Blender;
  std::string Customer;

  friend bool operator==(const Measurement&, const Measurement&) = default;
};

}  // namespace tankwright::storage
