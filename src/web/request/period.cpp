/*
 * Turns the from and to days of a request into a half-open range of Unix seconds. The days are
 * parsed first, from before to, so the first bad one decides the refusal; then their order is
 * checked as calendar days, and only then are they converted to local midnights.
 */
#include "web/request/period.hpp"

#include <ctime>

#include "base/calendar.hpp"

namespace tankwright::web::request {

namespace {

std::chrono::year_month_day today() {
  return base::localDay(static_cast<std::int64_t>(std::time(nullptr)));
}

// Missing and empty are the same: a date field left blank sends "from=".
std::expected<std::optional<std::chrono::year_month_day>, base::Refused> optionalDay(const Request& r,
                                                                                    std::string_view name) {
  const auto text = r.query(name);
  if (!text || text->empty()) return std::nullopt;
  const auto day = base::parseDay(*text);
  if (!day) {
    return std::unexpected(
        base::refuse(std::string(invalid_date), base::Code::not_a_day, {{"field", name}, {"value", *text}}));
  }
  return day;
}

}  // namespace

std::int64_t localStart(std::chrono::year_month_day day) {
  std::tm local{};
  // tm counts years from 1900 and months from 0: 2024-03-01 becomes 124, 2, 1.
  local.tm_year = static_cast<int>(day.year()) - 1900;
  local.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
  local.tm_mday = static_cast<int>(static_cast<unsigned>(day.day()));
  local.tm_isdst = -1;  // whatever the zone says for that midnight
  return static_cast<std::int64_t>(std::mktime(&local));
}

std::expected<Period, base::Refused> period(const Request& r) {
  const auto from = optionalDay(r, "from");
  if (!from) return std::unexpected(from.error());
  const auto to = optionalDay(r, "to");
  if (!to) return std::unexpected(to.error());
  Period p;
  p.first = *from;
  // Today stands in for p.last and the order check only; p.to keeps its maximum, so later entries
  // still count.
  p.last = to->value_or(today());
  // Equal days pass: from and to on 2024-03-01 cover that day, up to local midnight of 2024-03-02.
  if (p.first && *p.first > p.last) {
    return std::unexpected(base::refuse(std::string(from_after_to), base::Code::from_after_to));
  }
  if (p.first) p.from = localStart(*p.first);
  // The period ends before the start of the day after.
  if (*to) p.to = localStart(std::chrono::sys_days(**to) + std::chrono::days(1));
  return p;
}

}  // namespace tankwright::web::request
