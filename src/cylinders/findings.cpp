/*
 * Judges a cylinder against the shop's rules on one day and carries the result to and from its
 * stored text. findings() gathers stops and notes in separate lists and joins them at the end, so
 * that notes come last; dueTest and cleaningHolds do the date work. encodeFindings and
 * decodeFindings go through the same table of names, which keeps the two directions in step.
 */
#include "cylinders/findings.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/calendar.hpp"

namespace tankwright::cylinders {

namespace {

using namespace std::chrono;

// These names end up in stored text: after renaming one, decodeFindings skips it in entries
// written earlier.
constexpr std::array<std::pair<Code, std::string_view>, 7> names = {{
    {Code::retired, "retired"},
    {Code::hydro_overdue, "hydro_overdue"},
    {Code::inspection_overdue, "inspection_overdue"},
    {Code::oxygen_service, "oxygen_service"},
    {Code::over_working_pressure, "over_working_pressure"},
    {Code::hydro_due_soon, "hydro_due_soon"},
    {Code::inspection_due_soon, "inspection_due_soon"},
}};

// Whether a cleaning on since still holds on day: for months after it, to
// the same day of the month (the month's last day where that month is
// shorter), that day included.
bool cleaningHolds(year_month_day since, std::int32_t validMonths, year_month_day day) {
  // Zero months means no expiry, but a day before the cleaning still fails.
  if (validMonths == 0) return since <= day;
  // Adding months carries into the next year: a cleaning on 2025-08-31 valid for 6 months reaches
  // 2026-02, where day 31 does not exist, so it holds through 2026-02-28.
  const year_month until_month = since.year() / since.month() + months(validMonths);
  year_month_day until{until_month / since.day()};
  if (!until.ok()) until = base::lastDay(until_month);
  return since <= day && day <= until;
}

// A test due in month: overdue once the month has passed, noted within the
// window before the month's last day.
void dueTest(std::vector<Finding>& found, year_month due, year_month_day day, std::int32_t windowDays,
             Code overdue, Code soon, std::vector<Finding>& notes) {
  const sys_days last{base::lastDay(due)};
  const sys_days today{day};
  // For a test due in 2026-03 and a window of 30 days, last is 2026-03-31: noted from 2026-03-01
  // on, overdue from 2026-04-01.
  if (today > last) {
    found.push_back({overdue, due});
  } else if ((last - today).count() <= windowDays) {
    notes.push_back({soon, due});
  }
}

}  // namespace

std::string_view codeName(Code code) {
  for (const auto& [c, name] : names) {
    if (c == code) return name;
  }
  return {};
}

std::optional<Code> codeFromName(std::string_view name) {
  for (const auto& [c, n] : names) {
    if (n == name) return c;
  }
  return std::nullopt;
}

Severity severity(Code code) {
  // A code not named here counts as a stop, so a new note has to be added to this test.
  return code == Code::hydro_due_soon || code == Code::inspection_due_soon ? Severity::note : Severity::stop;
}

std::string_view severityName(Severity severity) { return severity == Severity::stop ? "stop" : "note"; }

std::vector<Finding> findings(const Cylinder& cylinder, const Rules& rules, year_month_day day,
                              std::optional<float> oxygen, std::optional<std::int32_t> tankPressure) {
  std::vector<Finding> found;
  std::vector<Finding> notes;
  if (cylinder.Retired) found.push_back({Code::retired, std::nullopt});
  dueTest(found, cylinder.HydroDue, day, rules.DueSoonDays, Code::hydro_overdue, Code::hydro_due_soon, notes);
  dueTest(found, cylinder.InspectionDue, day, rules.DueSoonDays, Code::inspection_overdue,
          Code::inspection_due_soon, notes);
  // Strictly above: with a threshold of 40, a fill of exactly 40 percent needs no oxygen service.
  if (oxygen && *oxygen > rules.OxygenThreshold) {
    const bool clean = cylinder.OxygenCleanSince &&
                       cleaningHolds(*cylinder.OxygenCleanSince, rules.OxygenCleanMonths, day);
    if (!clean) found.push_back({Code::oxygen_service, std::nullopt});
  }
  if (tankPressure && *tankPressure > cylinder.WorkingPressure) {
    found.push_back({Code::over_working_pressure, std::nullopt});
  }
  found.insert(found.end(), notes.begin(), notes.end());
  return found;
}

bool anyStop(const std::vector<Finding>& found) {
  return std::ranges::any_of(found, [](const Finding& f) { return severity(f.code) == Severity::stop; });
}

std::string encodeFindings(const std::vector<Finding>& found) {
  std::string text;
  for (const auto& f : found) {
    if (!text.empty()) text += ' ';
    text += codeName(f.code);
    if (f.due) {
      text += '@';
      text += base::formatMonth(*f.due);
    }
  }
  return text;
}

std::vector<Finding> decodeFindings(std::string_view text) {
  std::vector<Finding> found;
  while (!text.empty()) {
    // The last word has no blank after it; without the min, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    const auto end = std::min(text.find(' '), text.size());
    std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    std::optional<year_month> due;
    if (const auto at = word.find('@'); at != std::string_view::npos) {
      due = base::parseMonth(word.substr(at + 1));
      word = word.substr(0, at);
    }
    if (const auto code = codeFromName(word)) found.push_back({*code, due});
  }
  return found;
}

}  // namespace tankwright::cylinders
