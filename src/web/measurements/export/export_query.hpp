#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/refusal.hpp"
#include "storage/stores.hpp"
#include "web/request/request.hpp"

namespace tankwright::web::mexport {

// A calendar day as "YYYY-MM-DD" names it.
struct Day {
  int year = 0;
  int month = 0;
  int day = 0;

  friend auto operator<=>(const Day&, const Day&) = default;
};

// A real day in the form "YYYY-MM-DD" (years 0001 to 9999); nothing for
// anything else.
std::optional<Day> parseDay(std::string_view text);

// The first second of the day in the local time zone, as Unix seconds.
std::int64_t localStart(const Day& day);

// What an export asks for: the entries and the file's name.
struct ExportQuery {
  storage::MeasurementRange range;
  std::string filename;
  std::optional<Day> first;  // none: from the log's start
  Day last;                  // today when not given
};

inline constexpr std::string_view invalid_date = "invalid date";
inline constexpr std::string_view from_after_to = "from must not be after to";

// Reads from, to (days in local time, both inclusive, each optional, to
// today when missing; an empty value counts as missing) and q; the file's
// name ends in extension. The error is the answer's refusal.
std::expected<ExportQuery, base::Refused> exportQuery(const request::Request& r, std::string_view extension = "csv");

}  // namespace tankwright::web::mexport
