/*
 * Turns an export request's from, to and q into a time range, a search text and a filename. Days
 * are read as calendar days, checked, and only then turned into local midnights, so the range
 * follows the server's time zone. The first wrong value ends the work with a refusal.
 */
#include "web/measurements/export/export_query.hpp"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

namespace tankwright::web::mexport {

namespace {

// Callers pass two or four characters, so the value cannot overflow; an empty text would give 0.
std::optional<int> digits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string dayText(const Day& d) { return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day); }

Day today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Missing and empty are the same: a date field left blank sends "from=".
std::expected<std::optional<Day>, base::Refused> optionalDay(const request::Request& r, std::string_view name) {
  // Three outcomes: no day given, a day, or a refusal that carries the field's name and the text
  // sent.
  const auto text = r.query(name);
  if (!text || text->empty()) return std::nullopt;
  const auto day = parseDay(*text);
  if (!day) {
    return std::unexpected(base::refuse(std::string(invalid_date), base::Code::not_a_day,
                                        {{"field", name}, {"value", *text}}));
  }
  return day;
}

}  // namespace

std::optional<Day> parseDay(std::string_view text) {
  // The length is checked first, so the fixed positions used here and below exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = digits(text.substr(0, 4));
  const auto month = digits(text.substr(5, 2));
  const auto day = digits(text.substr(8, 2));
  if (!year || !month || !day || *year < 1) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Digits alone do not make a day: 2026-02-30 gets as far as this and is refused.
  if (!date.ok()) return std::nullopt;
  return Day{*year, *month, *day};
}

std::int64_t localStart(const Day& day) {
  std::tm local{};
  local.tm_year = day.year - 1900;
  local.tm_mon = day.month - 1;
  local.tm_mday = day.day;
  local.tm_isdst = -1;  // whatever the zone says for that midnight
  return static_cast<std::int64_t>(std::mktime(&local));
}

std::expected<ExportQuery, base::Refused> exportQuery(const request::Request& r, std::string_view extension) {
  const auto from = optionalDay(r, "from");
  if (!from) return std::unexpected(from.error());
  const auto to = optionalDay(r, "to");
  if (!to) return std::unexpected(to.error());
  // Without a to, the period ends today: a from after it is as wrong.
  const Day last = to->value_or(today());
  if (*from && **from > last) {
    return std::unexpected(base::refuse(std::string(from_after_to), base::Code::from_after_to));
  }

  ExportQuery query;
  if (*from) query.range.from = localStart(**from);
  if (*to) {
    // The day after, normalised by mktime: the range ends before its start.
    Day next = **to;
    // Counting in calendar days rather than adding 86400 seconds also holds for days of 23 or 25
    // hours. 2026-12-31 becomes day 32 of December, which is 2027-01-01.
    next.day += 1;
    query.range.to = localStart(next);
  }
  query.range.search = r.query("q").value_or("");
  query.first = *from;
  // Today stands in here when no to was given, while the range itself then gets no end from this
  // function.
  query.last = last;
  // Built from the parsed days, not from the request's text: without a from, and with "csv" as
  // extension, "fillbook_start_2026-12-17.csv".
  query.filename = fmt::format("fillbook_{}_{}.{}", *from ? dayText(**from) : "start", dayText(query.last), extension);
  return query;
}

}  // namespace tankwright::web::mexport
