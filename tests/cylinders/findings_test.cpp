/*
 * Checks which findings a cylinder gets for a fill on a given day, and how those findings are
 * stored and put into words. The main table starts from one standard cylinder and default rules,
 * lets a case alter them, and compares the encoded findings as text, so their order and due months
 * are checked along with the codes. The remaining tests cover the split into notes and stops,
 * decoding of stored text, and the German and English wording.
 */
#include "cylinders/findings.hpp"

#include <gtest/gtest.h>

#include "base/calendar.hpp"
#include "cylinders/finding_words.hpp"
#include "support/cylinder.hpp"

namespace tankwright::cylinders {
namespace {

using namespace std::chrono;

Cylinder cylinder() { return test::cylinder("12345", ""); }

// Dereferences without a check, so the table must hold days that exist.
year_month_day day(std::string_view text) { return *base::parseDay(text); }

// One fill to be judged. `change` is a plain function pointer, so the lambdas in the table cannot
// capture anything and work on their two arguments alone.
struct Case {
  std::string_view name;
  void (*change)(Cylinder&, Rules&);
  std::string_view day;
  // Empty, like `pressure`, in cases about due dates where no finding about the gas is expected.
  std::optional<float> oxygen;
  std::optional<std::int32_t> pressure;
  // Codes are separated by one blank, with `@` and the month after those that have a due date.
  // Empty means no findings.
  std::string_view expected;  // as the fill book keeps them
};

void none(Cylinder&, Rules&) {}

// A due month counts to its last day: with January 2027 due, the end is the 31st, so 1 January is
// 30 days before it and gives a note, while 31 December is 31 days before and gives none. With
// `DueSoonDays` at 0 the last day itself still gives the note. A cleaning counts from its own day
// to the same day `OxygenCleanMonths` later, both included; 31 January plus one month becomes 28
// February. Zero months means no expiry. The oxygen and pressure limits are themselves allowed:
// 40.0 and 232 pass, 40.1 and 233 do not.
const Case cases[] = {
    {"in test, clean, within pressure", none, "2026-12-17", 32.0f, 200, ""},
    {"retired", [](Cylinder& c, Rules&) { c.Retired = true; }, "2026-12-17", 32.0f, 200, "retired"},
    {"last day of the hydro month is in test", [](Cylinder& c, Rules& r) { c.HydroDue = 2026y / December; r.DueSoonDays = 0; },
     "2026-12-31", std::nullopt, std::nullopt, "hydro_due_soon@2026-12"},
    {"day after the hydro month", [](Cylinder& c, Rules&) { c.HydroDue = 2026y / November; }, "2026-12-01",
     std::nullopt, std::nullopt, "hydro_overdue@2026-11"},
    {"February of a leap year ends on the 29th", [](Cylinder& c, Rules& r) { c.InspectionDue = 2028y / February; r.DueSoonDays = 0; },
     "2028-02-29", std::nullopt, std::nullopt, "inspection_due_soon@2028-02"},
    {"and March 1st is past it", [](Cylinder& c, Rules&) { c.InspectionDue = 2028y / February; }, "2028-03-01",
     std::nullopt, std::nullopt, "inspection_overdue@2028-02"},
    {"inspection overdue, hydro in test", [](Cylinder& c, Rules&) { c.InspectionDue = 2026y / March; }, "2026-12-17",
     32.0f, 200, "inspection_overdue@2026-03"},
    {"hydro overdue, inspection in test", [](Cylinder& c, Rules&) { c.HydroDue = 2026y / March; }, "2026-12-17", 32.0f,
     200, "hydro_overdue@2026-03"},
    {"due soon: 30 days before the month's end", [](Cylinder& c, Rules&) { c.InspectionDue = 2027y / January; },
     "2027-01-01", std::nullopt, std::nullopt, "inspection_due_soon@2027-01"},
    {"not yet: 31 days before", [](Cylinder& c, Rules&) { c.InspectionDue = 2027y / January; }, "2026-12-31",
     std::nullopt, std::nullopt, ""},
    {"both due soon, hydro first", [](Cylinder& c, Rules&) { c.InspectionDue = c.HydroDue = 2027y / January; },
     "2027-01-10", std::nullopt, std::nullopt, "hydro_due_soon@2027-01 inspection_due_soon@2027-01"},
    {"oxygen exactly at the threshold needs no service", [](Cylinder& c, Rules&) { c.OxygenCleanSince.reset(); },
     "2026-12-17", 40.0f, 200, ""},
    {"oxygen above the threshold, not clean", [](Cylinder& c, Rules&) { c.OxygenCleanSince.reset(); }, "2026-12-17",
     40.1f, 200, "oxygen_service"},
    {"a threshold of 23.5", [](Cylinder& c, Rules& r) { c.OxygenCleanSince.reset(); r.OxygenThreshold = 23.5f; },
     "2026-12-17", 24.0f, 200, "oxygen_service"},
    {"cleaning holds to the same day 12 months on", none, "2027-02-01", 50.0f, 200, ""},
    {"and no day longer", none, "2027-02-02", 50.0f, 200, "oxygen_service"},
    {"a cleaning on the 31st holds to the end of a shorter month",
     [](Cylinder& c, Rules& r) { c.OxygenCleanSince = 2026y / January / 31d; r.OxygenCleanMonths = 1; }, "2026-02-28",
     50.0f, 200, ""},
    {"a cleaning that never expires", [](Cylinder& c, Rules& r) { c.OxygenCleanSince = 2010y / May / 3d; r.OxygenCleanMonths = 0; },
     "2026-12-17", 100.0f, 200, ""},
    {"a cleaning dated after the fill does not count", none, "2026-01-31", 50.0f, 200, "oxygen_service"},
    {"pressure equal to the working pressure", none, "2026-12-17", 32.0f, 232, ""},
    {"pressure above it", none, "2026-12-17", 32.0f, 233, "over_working_pressure"},
    {"every stop in order, notes last",
     [](Cylinder& c, Rules&) {
       // All five stops apply at once, which shows that one stop, even `retired`, does not keep
       // the later checks from reporting.
       c.Retired = true;
       c.HydroDue = 2026y / January;
       c.InspectionDue = 2026y / June;
       c.OxygenCleanSince.reset();
     },
     "2026-12-17", 50.0f, 300, "retired hydro_overdue@2026-01 inspection_overdue@2026-06 oxygen_service over_working_pressure"},
};

TEST(Findings, Table) {
  for (const auto& c : cases) {
    // Both are made anew for each case, so a change cannot carry over into the next one.
    Cylinder cyl = cylinder();
    Rules rules;
    c.change(cyl, rules);
    EXPECT_EQ(encodeFindings(findings(cyl, rules, day(c.day), c.oxygen, c.pressure)), c.expected) << c.name;
  }
}

TEST(Findings, SeverityAndStops) {
  EXPECT_EQ(severity(Code::hydro_due_soon), Severity::note);
  EXPECT_EQ(severity(Code::oxygen_service), Severity::stop);
  EXPECT_FALSE(anyStop({{Code::inspection_due_soon, 2027y / January}}));
  // A single stop among notes is enough.
  EXPECT_TRUE(anyStop({{Code::inspection_due_soon, 2027y / January}, {Code::retired, std::nullopt}}));
}

TEST(Findings, StoredTextReadsBackAndSkipsWhatItDoesNotKnow) {
  const std::vector<Finding> found = {{Code::hydro_overdue, 2026y / March}, {Code::oxygen_service, std::nullopt}};
  EXPECT_EQ(decodeFindings(encodeFindings(found)), found);
  // An unknown code is dropped without losing its neighbour, and the two blanks at the end do not
  // produce an empty finding.
  EXPECT_EQ(decodeFindings("future_code oxygen_service  "), std::vector<Finding>({{Code::oxygen_service, std::nullopt}}));
  EXPECT_TRUE(decodeFindings("").empty());
}

TEST(Findings, InWords) {
  const std::vector<Finding> found = {{Code::hydro_overdue, 2026y / March}, {Code::oxygen_service, std::nullopt}};
  // The stored form 2026-03 is turned round to 03/2026 for readers, and the findings keep their
  // order.
  EXPECT_EQ(describeFindings(found, "de"), "Hydro fällig seit 03/2026 | nicht für Sauerstoff gereinigt");
  EXPECT_EQ(describeFindings(found, "en"), "Hydro due since 03/2026 | not oxygen clean");
  EXPECT_EQ(describeFindings({}, "de"), "");
}

}  // namespace
}  // namespace tankwright::cylinders
