#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tankwright::printing {

// text without leading and trailing Unicode white space.
std::string_view trimSpace(std::string_view text);

// A Unix time in the machine's local time zone: "16.12.2026" and "07:05"
// (never rounded up). Empty for a time the calendar cannot hold.
std::string labelDate(std::int64_t timestamp);
std::string labelTime(std::int64_t timestamp);

}  // namespace tankwright::printing
