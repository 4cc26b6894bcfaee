#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "web/cylinders/model.hpp"

namespace tankwright::web::cylinders {

inline constexpr std::size_t maxSerialChars = 40;
inline constexpr std::size_t maxOwnerChars = 40;
inline constexpr std::size_t maxNotesChars = 200;

// "steel", "aluminium" or "composite" for the words shops write: Stahl,
// aluminum, Aluminium, Verbund, in any case.
std::optional<std::string_view> materialFromText(std::string_view text);

// The cylinder a body describes (texts trimmed, capacity to one decimal), or
// the message of the first field that is wrong. Id and retired are taken as
// they come; an update needs the id.
std::expected<model::Cylinder, std::string_view> validateCylinder(const CylinderBody& body, bool update);

// Checks the rules' ranges and rounds the threshold to one decimal; the
// message of the first that is out of range.
std::string_view validateRules(model::Rules& rules);

}  // namespace tankwright::web::cylinders
