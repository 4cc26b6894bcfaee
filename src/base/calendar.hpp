#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tankwright::base {

// A month written "YYYY-MM" (years 0001 to 9999); nothing for anything else.
std::optional<std::chrono::year_month> parseMonth(std::string_view text);

// A real day written "YYYY-MM-DD" (years 0001 to 9999); nothing for anything else.
std::optional<std::chrono::year_month_day> parseDay(std::string_view text);

std::string formatMonth(std::chrono::year_month month);
std::string formatDay(std::chrono::year_month_day day);

// The day a Unix time falls on in the local time zone.
std::chrono::year_month_day localDay(std::int64_t unixSeconds);

// The last day of a month: the day through which a test due that month holds.
inline std::chrono::year_month_day lastDay(std::chrono::year_month month) {
  return std::chrono::year_month_day{month / std::chrono::last};
}

}  // namespace tankwright::base
