#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "record/fill.hpp"

// Field checks shared by the log entry and print endpoints. Each returns the
// message of its first failing rule, or an empty text when the value passes.
// Floats are compared as 32-bit floats; names are measured in UTF-8 bytes.
namespace tankwright::web::measurements {

inline constexpr std::int64_t maxTimestamp = 4102444800;  // 2100-01-01 00:00:00 UTC, still allowed
inline constexpr std::size_t maxNameBytes = 40;

std::string_view ValidateTimestamp(std::int64_t timestamp);
std::string_view ValidateOxygenHelium(float oxygen, float helium);
std::string_view ValidateTemperature(float temperature);
std::string_view ValidatePressure(float pressure);
std::string_view ValidateTankPressure(std::int32_t tankPressure);
std::string_view ValidateMod(std::int32_t mod);
std::string_view ValidateBlender(std::string_view blender);
std::string_view ValidateCustomer(std::string_view customer);

// The checks of a new entry, and of a correction (id, then the four fields
// it may change), in order; the first failure's message or empty. Beyond the
// single fields' checks, the blender and the customer of a fill may hold no
// control character (a C0 or C1 control, DEL, U+FFFE, U+FFFF).
inline constexpr std::string_view blenderControl = "blender contains a control character";
inline constexpr std::string_view customerControl = "customer contains a control character";
std::string_view validateCreate(const record::Fill& m);
std::string_view validateUpdate(const record::Fill& m);

}  // namespace tankwright::web::measurements
