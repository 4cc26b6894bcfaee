/*
 * Converts between fixed-width month or day text and chrono calendar values, and finds the local
 * calendar day of a Unix time. The day parser hands its first seven characters to the month
 * parser, so both share one set of digit, separator and year checks. Input that fails a check
 * comes back as an empty optional, while the formatters check nothing.
 */
#include "base/calendar.hpp"

#include <ctime>

#include <fmt/format.h>

namespace tankwright::base {

namespace {

// Signs and spaces fail here as well as letters. Callers pass slices of two or four characters,
// which keeps the value at 9999 or below.
std::optional<unsigned> digits(std::string_view text) {
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::chrono::year_month> parseMonth(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  const auto year = digits(text.substr(0, 4));
  const auto month = digits(text.substr(5, 2));
  // chrono accepts year 0 as valid, so "0000-05" has to be turned away here.
  if (!year || !month || *year < 1) return std::nullopt;
  const std::chrono::year_month ym{std::chrono::year(static_cast<int>(*year)), std::chrono::month(*month)};
  if (!ym.ok()) return std::nullopt;
  return ym;
}

std::optional<std::chrono::year_month_day> parseDay(std::string_view text) {
  if (text.size() != 10 || text[7] != '-') return std::nullopt;
  const auto month = parseMonth(text.substr(0, 7));
  const auto day = digits(text.substr(8, 2));
  if (!month || !day) return std::nullopt;
  const std::chrono::year_month_day date{*month / std::chrono::day(*day)};
  // "2025-02-29" has well-formed parts and gets this far; only the calendar check rejects it.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string formatMonth(std::chrono::year_month month) {
  return fmt::format("{:04}-{:02}", static_cast<int>(month.year()), static_cast<unsigned>(month.month()));
}

std::string formatDay(std::chrono::year_month_day day) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                     static_cast<unsigned>(day.day()));
}

std::chrono::year_month_day localDay(std::int64_t unixSeconds) {
  const std::time_t when = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  ::localtime_r(&when, &local);
  // tm counts years from 1900 and months from 0, so 126 and 11 become December 2026.
  return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                     std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                     std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

}  // namespace tankwright::base
