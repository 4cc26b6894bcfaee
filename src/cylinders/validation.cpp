#include "cylinders/validation.hpp"

#include <array>
#include <utility>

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

// Older stamps are typing errors (a two-digit year written with zeros).
constexpr year firstYear{1900};
// A due month further ahead than any test interval is a typing error too.
constexpr years furthestDue{10};

// Characters, not bytes: what a person counts.
bool fits(std::string_view text, std::size_t most) {
  const auto count = base::utf8_length(text);
  return count && *count <= most;
}

struct MonthMessages {
  std::string_view malformed;
  std::string_view early;
  std::string_view late;
};

constexpr MonthMessages hydroMessages{"hydro due must be a month YYYY-MM", "hydro due must not be before 1900",
                                      "hydro due must not be more than ten years ahead"};
constexpr MonthMessages inspectionMessages{"inspection due must be a month YYYY-MM",
                                           "inspection due must not be before 1900",
                                           "inspection due must not be more than ten years ahead"};

std::expected<year_month, std::string_view> dueMonth(std::string_view text, year_month_day today,
                                                     const MonthMessages& messages) {
  const auto month = base::parseMonth(text);
  if (!month) return std::unexpected(messages.malformed);
  if (month->year() < firstYear) return std::unexpected(messages.early);
  if (*month > today.year() / today.month() + furthestDue) return std::unexpected(messages.late);
  return *month;
}

}  // namespace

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
    if (boost::algorithm::iequals(text, word)) return material;
  }
  return std::nullopt;
}

std::expected<Cylinder, std::string_view> validateCylinder(const CylinderInput& input, year_month_day today) {
  Cylinder c;
  c.Serial = tidySerial(input.Serial);
  if (base::isInvisible(c.Serial)) return std::unexpected("serial must not be empty");
  if (base::hasControlCharacter(c.Serial)) return std::unexpected("serial contains a control character");
  if (!fits(c.Serial, maxSerialChars)) return std::unexpected("serial must not exceed 40 characters");
  c.Owner = boost::algorithm::trim_copy(input.Owner);
  if (base::hasControlCharacter(c.Owner)) return std::unexpected("owner contains a control character");
  if (!fits(c.Owner, maxOwnerChars)) return std::unexpected("owner must not exceed 40 characters");
  c.Capacity = record::round(input.Capacity);
  if (!(c.Capacity >= 0.1f && c.Capacity <= 50.0f)) return std::unexpected("capacity must be between 0.1 and 50");
  c.WorkingPressure = input.WorkingPressure;
  if (c.WorkingPressure < 1 || c.WorkingPressure > 350) {
    return std::unexpected("working pressure must be between 1 and 350");
  }
  const auto material = materialFromText(boost::algorithm::trim_copy(input.Material));
  if (!material) return std::unexpected("material must be steel, aluminium or composite");
  c.Material = *material;
  const auto hydro = dueMonth(input.HydroDue, today, hydroMessages);
  if (!hydro) return std::unexpected(hydro.error());
  c.HydroDue = *hydro;
  const auto inspection = dueMonth(input.InspectionDue, today, inspectionMessages);
  if (!inspection) return std::unexpected(inspection.error());
  c.InspectionDue = *inspection;
  if (!input.OxygenCleanSince.empty()) {
    c.OxygenCleanSince = base::parseDay(input.OxygenCleanSince);
    if (!c.OxygenCleanSince) return std::unexpected("oxygen clean since must be a day YYYY-MM-DD");
    if (c.OxygenCleanSince->year() < firstYear) return std::unexpected("oxygen clean since must not be before 1900");
    if (*c.OxygenCleanSince > today) return std::unexpected("oxygen clean since must not be after today");
  }
  c.Notes = input.Notes;
  // Line breaks belong in free notes; nothing else that breaks a line of text.
  if (base::hasControlCharacter(c.Notes, true)) return std::unexpected("notes contains a control character");
  if (!fits(c.Notes, maxNotesChars)) return std::unexpected("notes must not exceed 200 characters");
  c.Retired = input.Retired;
  return c;
}

std::string_view validateRules(Rules& rules) {
  if (rules.HydroMonths < 1 || rules.HydroMonths > 120) return "hydro months must be between 1 and 120";
  if (rules.InspectionMonths < 1 || rules.InspectionMonths > 120) return "inspection months must be between 1 and 120";
  if (rules.OxygenCleanMonths < 0 || rules.OxygenCleanMonths > 60) {
    return "oxygen clean months must be between 0 and 60";
  }
  rules.OxygenThreshold = record::round(rules.OxygenThreshold);
  if (!(rules.OxygenThreshold >= 21.0f && rules.OxygenThreshold <= 100.0f)) {
    return "oxygen threshold must be between 21 and 100";
  }
  if (rules.DueSoonDays < 0 || rules.DueSoonDays > 365) return "due soon days must be between 0 and 365";
  return {};
}

}  // namespace tankwright::cylinders
