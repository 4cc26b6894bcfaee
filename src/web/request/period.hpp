#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string_view>

#include "base/refusal.hpp"
#include "web/request/request.hpp"

namespace tankwright::web::request {

inline constexpr std::string_view invalid_date = "invalid date";
inline constexpr std::string_view from_after_to = "from must not be after to";

// The days a request names with from and to ("YYYY-MM-DD" in local time,
// both inclusive, each optional; an empty value counts as missing), as the
// Unix seconds of the entries they hold.
struct Period {
  std::int64_t from = std::numeric_limits<std::int64_t>::min();  // the first second of the first day
  std::int64_t to = std::numeric_limits<std::int64_t>::max();    // the first second after the last day
  std::optional<std::chrono::year_month_day> first;               // none: from the log's start
  std::chrono::year_month_day last;                               // today when to is missing
};

// The first second of the day in the local time zone, as Unix seconds.
std::int64_t localStart(std::chrono::year_month_day day);

// Reads from and to; without a to the period ends today, so a from after
// today is as wrong as one after to. The error is the answer's refusal.
std::expected<Period, base::Refused> period(const Request& r);

}  // namespace tankwright::web::request
