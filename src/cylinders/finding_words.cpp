/*
 * Renders a list of findings as one line for a reader: the language picks one of two word tables,
 * and each finding's words are followed by its due month where it has one.
 */
#include "cylinders/finding_words.hpp"

#include <fmt/format.h>

namespace tankwright::cylinders {

namespace {

struct Words {
  std::string_view retired, hydroOverdue, inspectionOverdue, oxygenService, overWorkingPressure, hydroDueSoon,
      inspectionDueSoon;
};

// Filled by position, as is the English table: the strings must keep the order of the members of
// Words, since a swap still compiles and mislabels findings.
constexpr Words german{"ausgemustert",          "Hydro fällig seit",  "Prüfung fällig seit", "nicht für Sauerstoff gereinigt",
                       "über Betriebsdruck",    "Hydro fällig",       "Prüfung fällig"};
constexpr Words english{"retired",                "Hydro due since",  "Inspection due since", "not oxygen clean",
                        "above working pressure", "Hydro due",        "Inspection due"};

std::string_view words(const Words& w, Code code) {
  switch (code) {
    case Code::retired: return w.retired;
    case Code::hydro_overdue: return w.hydroOverdue;
    case Code::inspection_overdue: return w.inspectionOverdue;
    case Code::oxygen_service: return w.oxygenService;
    case Code::over_working_pressure: return w.overWorkingPressure;
    case Code::hydro_due_soon: return w.hydroDueSoon;
    case Code::inspection_due_soon: return w.inspectionDueSoon;
  }
  return {};
}

}  // namespace

std::string describeFindings(const std::vector<Finding>& found, std::string_view language) {
  const Words& w = language == "de" ? german : english;
  std::string text;
  for (const auto& f : found) {
    if (!text.empty()) text += " | ";
    text += words(w, f.code);
    if (f.due) {
      // The format brings its own leading blank, so the table words end without one; March 2026
      // adds " 03/2026".
      fmt::format_to(std::back_inserter(text), " {:02}/{:04}", static_cast<unsigned>(f.due->month()),
                     static_cast<int>(f.due->year()));
    }
  }
  return text;
}

}  // namespace tankwright::cylinders
