#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tankwright::cylinders {

// One cylinder of the shop's register. A cylinder is never deleted: fills
// refer to it, so it is retired instead.
struct Cylinder {
  std::optional<std::int64_t> Id;  // absent before it is stored
  std::string Serial;
  std::string Owner;
  float Capacity = 0;  // water capacity, litres, one decimal
  std::int32_t WorkingPressure = 0;  // bar
  std::string Material;  // "steel", "aluminium" or "composite"
  // In test through the last day of these months.
  std::chrono::year_month HydroDue;
  std::chrono::year_month InspectionDue;
  // Absent: not in oxygen service.
  std::optional<std::chrono::year_month_day> OxygenCleanSince;
  std::string Notes;
  bool Retired = false;
  std::int64_t Created = 0;  // Unix seconds
  std::int64_t Changed = 0;

  friend bool operator==(const Cylinder&, const Cylinder&) = default;
};

// The shop's own rules for its cylinders.
struct Rules {
  std::int32_t HydroMonths = 60;        // from the last hydrostatic test to the next
  std::int32_t InspectionMonths = 30;   // from the last inspection to the next
  std::int32_t OxygenCleanMonths = 12;  // how long an oxygen cleaning holds; 0: for good
  float OxygenThreshold = 40;           // percent; above it a fill needs oxygen service
  std::int32_t DueSoonDays = 30;        // how far ahead a due test is noted

  friend bool operator==(const Rules&, const Rules&) = default;
};

}  // namespace tankwright::cylinders
