/*
 * Holds the register's checks for a cylinder and for the shop's rules. validateCylinder builds a
 * new Cylinder from the raw input field by field, tidying a value before testing it where it does
 * so, and returns at the first refusal. validateRules checks its argument in place. A refusal
 * carries an English message together with a code and named values, so that it can also be put in
 * other words; the small helpers at the top build the recurring ones.
 */
#include "cylinders/validation.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "base/calendar.hpp"
#include "base/text_checks.hpp"
#include "base/utf8.hpp"
#include "cylinders/serial.hpp"
#include "record/fill.hpp"

namespace tankwright::cylinders {

namespace {

using namespace std::chrono;
using base::Code;

// Older stamps are typing errors (a two-digit year written with zeros).
constexpr year firstYear{1900};
// A due month further ahead than any test interval is a typing error too.
constexpr years furthestDue{10};

// Characters, not bytes: what a person counts.
bool fits(std::string_view text, std::size_t most) {
  // Text that is not UTF-8 has no count and therefore never fits, whatever its length.
  const auto count = base::utf8_length(text);
  return count && *count <= most;
}

// A due month in the register's form, checked against today. field is the
// API's name of the field, words its name in the English messages.
std::expected<year_month, base::Refused> dueMonth(std::string_view text, year_month_day today, std::string_view field,
                                                  std::string_view words) {
  const auto month = base::parseMonth(text);
  if (!month) {
    return std::unexpected(base::refuse(fmt::format("{} must be a month YYYY-MM", words), Code::not_a_month,
                                        {{"field", field}, {"value", std::string(text)}}));
  }
  // There is no lower limit tied to today: a month already past is accepted, and findings()
  // reports it as overdue.
  if (month->year() < firstYear) {
    return std::unexpected(base::refuse(fmt::format("{} must not be before 1900", words), Code::too_early,
                                        {{"field", field}, {"min", std::int64_t{1900}}}));
  }
  // Compared by month, the day plays no part: on 2026-05-20 a test due in 2036-05 is accepted and
  // one due in 2036-06 refused.
  if (*month > today.year() / today.month() + furthestDue) {
    return std::unexpected(base::refuse(fmt::format("{} must not be more than ten years ahead", words),
                                        Code::too_far_ahead, {{"field", field}, {"years", std::int64_t{10}}}));
  }
  return *month;
}

// For refusals whose only named value is the field.
std::unexpected<base::Refused> refused(std::string message, Code code, std::string_view field) {
  return std::unexpected(base::refuse(std::move(message), code, {{"field", field}}));
}

// Passes the limit along as a value, but the message has it written out: a changed maximum needs a
// changed text at the call too.
std::unexpected<base::Refused> tooLong(std::string message, std::string_view field, std::size_t most) {
  return std::unexpected(
      base::refuse(std::move(message), Code::too_long, {{"field", field}, {"max", static_cast<std::int64_t>(most)}}));
}

}  // namespace

// Maps German and English words, in either letter case, to the one spelling the register keeps:
// "Stahl" gives "steel". The result views a string literal, so it outlives text.
std::optional<std::string_view> materialFromText(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> words = {{
      {"steel", "steel"},
      {"stahl", "steel"},
      {"aluminium", "aluminium"},
      {"aluminum", "aluminium"},
      {"composite", "composite"},
      {"verbund", "composite"},
  }};
  for (const auto& [word, material] : words) {
    // The whole text has to match; "steel 232" gives nothing.
    if (boost::algorithm::iequals(text, word)) return material;
  }
  return std::nullopt;
}

// Id, Created and Changed keep their defaults, since the input is not consulted for them. today is
// the caller's date, which both the limit on due months and the cleaning date are measured
// against.
std::expected<Cylinder, base::Refused> validateCylinder(const CylinderInput& input, year_month_day today) {
  Cylinder c;
  // Tidied first, so that the checks below and the character count apply to the serial as it is
  // kept.
  c.Serial = tidySerial(input.Serial);
  if (base::isInvisible(c.Serial)) return refused("serial must not be empty", Code::required, "serial");
  if (base::hasControlCharacter(c.Serial)) {
    return refused("serial contains a control character", Code::control_character, "serial");
  }
  if (!fits(c.Serial, maxSerialChars)) return tooLong("serial must not exceed 40 characters", "serial", maxSerialChars);
  c.Owner = boost::algorithm::trim_copy(input.Owner);
  if (base::hasControlCharacter(c.Owner)) {
    return refused("owner contains a control character", Code::control_character, "owner");
  }
  if (!fits(c.Owner, maxOwnerChars)) return tooLong("owner must not exceed 40 characters", "owner", maxOwnerChars);
  // Rounded before the comparison, so the limits judge the value that is kept and not the one
  // typed.
  c.Capacity = record::round(input.Capacity);
  // Written as a negated range because NaN fails both comparisons and is refused this way; "< 0.1f
  // || > 50.0f" would let it through.
  if (!(c.Capacity >= 0.1f && c.Capacity <= 50.0f)) {
    return std::unexpected(base::refuse("capacity must be between 0.1 and 50", Code::out_of_range,
                                        {{"field", "capacity"}, {"min", 0.1f}, {"max", 50.0f}}));
  }
  c.WorkingPressure = input.WorkingPressure;
  if (c.WorkingPressure < 1 || c.WorkingPressure > 350) {
    return std::unexpected(base::refuse("working pressure must be between 1 and 350", Code::out_of_range,
                                        {{"field", "workingPressure"}, {"min", std::int64_t{1}}, {"max", std::int64_t{350}}}));
  }
  const auto material = materialFromText(boost::algorithm::trim_copy(input.Material));
  if (!material) {
    return std::unexpected(base::refuse("material must be steel, aluminium or composite", Code::not_a_material,
                                        {{"field", "material"}, {"value", input.Material}}));
  }
  c.Material = *material;
  const auto hydro = dueMonth(input.HydroDue, today, "hydroDue", "hydro due");
  if (!hydro) return std::unexpected(hydro.error());
  c.HydroDue = *hydro;
  const auto inspection = dueMonth(input.InspectionDue, today, "inspectionDue", "inspection due");
  if (!inspection) return std::unexpected(inspection.error());
  c.InspectionDue = *inspection;
  // Empty means the cylinder is not in oxygen service, and the optional stays unset.
  if (!input.OxygenCleanSince.empty()) {
    c.OxygenCleanSince = base::parseDay(input.OxygenCleanSince);
    if (!c.OxygenCleanSince) {
      return std::unexpected(base::refuse("oxygen clean since must be a day YYYY-MM-DD", Code::not_a_day,
                                          {{"field", "oxygenCleanSince"}, {"value", input.OxygenCleanSince}}));
    }
    if (c.OxygenCleanSince->year() < firstYear) {
      return std::unexpected(base::refuse("oxygen clean since must not be before 1900", Code::too_early,
                                          {{"field", "oxygenCleanSince"}, {"min", std::int64_t{1900}}}));
    }
    // A cleaning done today is accepted.
    if (*c.OxygenCleanSince > today) {
      return refused("oxygen clean since must not be after today", Code::after_today, "oxygenCleanSince");
    }
  }
  // Taken over as typed, without the trimming that the owner gets.
  c.Notes = input.Notes;
  // Line breaks belong in free notes; nothing else that breaks a line of text.
  if (base::hasControlCharacter(c.Notes, true)) {
    return refused("notes contains a control character", Code::control_character, "notes");
  }
  if (!fits(c.Notes, maxNotesChars)) return tooLong("notes must not exceed 200 characters", "notes", maxNotesChars);
  c.Retired = input.Retired;
  return c;
}

// Returns the first refusal, or nothing when the rules hold. The argument is changed on the way:
// the threshold is rounded in place, even if a later check then refuses the rules.
std::optional<base::Refused> validateRules(Rules& rules) {
  // The same limits fill the message and the named values, so the two cannot drift apart; they
  // must still match the condition at each call.
  const auto range = [](std::string_view field, std::string_view words, auto min, auto max) {
    return base::refuse(fmt::format("{} must be between {} and {}", words, min, max), Code::out_of_range,
                        {{"field", field}, {"min", min}, {"max", max}});
  };
  if (rules.HydroMonths < 1 || rules.HydroMonths > 120) {
    return range("hydroMonths", "hydro months", std::int64_t{1}, std::int64_t{120});
  }
  if (rules.InspectionMonths < 1 || rules.InspectionMonths > 120) {
    return range("inspectionMonths", "inspection months", std::int64_t{1}, std::int64_t{120});
  }
  // Zero is allowed here, unlike for the test intervals, because cleaningHolds takes it as a
  // cleaning that does not expire.
  if (rules.OxygenCleanMonths < 0 || rules.OxygenCleanMonths > 60) {
    return range("oxygenCleanMonths", "oxygen clean months", std::int64_t{0}, std::int64_t{60});
  }
  rules.OxygenThreshold = record::round(rules.OxygenThreshold);
  // Negated for the same reason as the capacity check: NaN is refused.
  if (!(rules.OxygenThreshold >= 21.0f && rules.OxygenThreshold <= 100.0f)) {
    return range("oxygenThreshold", "oxygen threshold", std::int64_t{21}, std::int64_t{100});
  }
  // With zero, dueTest notes a test only on the last day of its month.
  if (rules.DueSoonDays < 0 || rules.DueSoonDays > 365) {
    return range("dueSoonDays", "due soon days", std::int64_t{0}, std::int64_t{365});
  }
  return std::nullopt;
}

}  // namespace tankwright::cylinders
