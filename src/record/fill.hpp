#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tankwright::record {

// One fill of the blender's log, field by field: what the database keeps,
// what the API carries, what a label and the diver's signature show (each
// of those uses the fields it needs).
struct Fill {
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

  friend bool operator==(const Fill&, const Fill&) = default;
};

// The one-decimal rounding applied to the gas and climate values on every
// write and read: computed in double, halves away from zero, then narrowed.
float round(float value);

}  // namespace tankwright::record
