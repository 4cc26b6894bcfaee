#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/refusal.hpp"
#include "cylinders/cylinder.hpp"

namespace tankwright::cylinders {

inline constexpr std::size_t maxSerialChars = 40;
inline constexpr std::size_t maxOwnerChars = 40;
inline constexpr std::size_t maxNotesChars = 200;

// A cylinder as someone typed it (the page's form, a line of a register
// file): months and days as text, nothing checked yet.
struct CylinderInput {
  std::string Serial;
  std::string Owner;
  float Capacity = 0;
  std::int32_t WorkingPressure = 0;
  std::string Material;
  std::string HydroDue;
  std::string InspectionDue;
  std::string OxygenCleanSince;
  std::string Notes;
  bool Retired = false;
};

// "steel", "aluminium" or "composite" for the words shops write: Stahl,
// aluminum, Aluminium, Verbund, in any case.
std::optional<std::string_view> materialFromText(std::string_view text);

// The cylinder an input describes (serial tidied, owner trimmed, capacity to
// one decimal), or the refusal of the first field that is wrong. today is
// the station's local day: a due month more than ten years after it, or an
// oxygen cleaning after it, is a typing error. The result has no id.
std::expected<Cylinder, base::Refused> validateCylinder(const CylinderInput& input, std::chrono::year_month_day today);

// Checks the rules' ranges and rounds the threshold to one decimal; the
// refusal of the first that is out of range.
std::optional<base::Refused> validateRules(Rules& rules);

}  // namespace tankwright::cylinders
