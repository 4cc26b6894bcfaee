/*
 * Checks validateCylinder by taking one input that passes, changing a field or two and comparing
 * the outcome with an expected message. A table of changes runs through one loop and covers both
 * rejections and the values just inside a limit. A second test reads back the cylinder that a
 * successful call returns. The day is handed in as an argument in both, so limits that depend on
 * it do not move with the system clock.
 */
#include "cylinders/validation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tankwright::cylinders {
namespace {

using namespace std::chrono;

// Both moving limits count from this day: a due month of 2036-12 still passes and 2037-01 fails, a
// cleaning on 2026-12-17 passes and one on the 18th fails. Another day here needs new dates in the
// table.
constexpr year_month_day today = 2026y / December / 17d;

// Must pass validation as it stands; otherwise a case could report a field it never touched.
CylinderInput valid() {
  CylinderInput in;
  in.Serial = "ZR-4711";
  in.Owner = "Anna Muster";
  in.Capacity = 12;
  in.WorkingPressure = 232;
  in.Material = "steel";
  in.HydroDue = "2029-05";
  in.InspectionDue = "2027-11";
  return in;
}

struct Case {
  // The views point at string literals, which live as long as the program, so the table needs no
  // copies.
  std::string_view name;
  std::function<void(CylinderInput&)> change;
  std::string_view message;  // empty: accepted
};

// The cases also fix the order of the steps. Ends are stripped first: blank, tab, blank counts as
// empty and not as a control character, and U+00A0 before 41 letters leaves 41, one too many,
// while 40 letters between invisible ends pass. Line breaks are refused in a serial but accepted
// in notes, where a tab is still refused. The NUL case passes a length of 3 because a string built
// from the bare literal would end before the NUL.
const Case cases[] = {
    // Text that shows nothing, or breaks a label, a CSV line or an SVG.
    {"blank serial", [](CylinderInput& in) { in.Serial = " \t "; }, "serial must not be empty"},
    {"serial of invisible characters", [](CylinderInput& in) { in.Serial = "\u200B\u00A0\uFEFF\u3000"; },
     "serial must not be empty"},
    {"serial with NUL", [](CylinderInput& in) { in.Serial = std::string("ZR\0", 3) + "1"; },
     "serial contains a control character"},
    {"serial with a line break", [](CylinderInput& in) { in.Serial = "ZR\n1"; }, "serial contains a control character"},
    {"serial with U+FFFE", [](CylinderInput& in) { in.Serial = "ZR\uFFFE"; }, "serial contains a control character"},
    {"serial of 41 after tidying", [](CylinderInput& in) { in.Serial = "\u00A0" + std::string(41, 'x'); },
     "serial must not exceed 40 characters"},
    {"serial of 40 between invisible ends", [](CylinderInput& in) { in.Serial = "\u200B" + std::string(40, 'x') + "\u3000"; },
     ""},
    {"owner with ESC", [](CylinderInput& in) { in.Owner = "An\x1bna"; }, "owner contains a control character"},
    {"owner with DEL", [](CylinderInput& in) { in.Owner = "Anna\x7f"; }, "owner contains a control character"},
    {"owner with a C1 control", [](CylinderInput& in) { in.Owner = "Anna\xC2\x85" "Muster"; },
     "owner contains a control character"},
    {"owner with U+FFFF", [](CylinderInput& in) { in.Owner = "Anna\uFFFF"; }, "owner contains a control character"},
    {"owner with a tab inside", [](CylinderInput& in) { in.Owner = "Anna\tMuster"; }, "owner contains a control character"},
    {"notes with a bell", [](CylinderInput& in) { in.Notes = "Ventil\a"; }, "notes contains a control character"},
    {"notes with a tab", [](CylinderInput& in) { in.Notes = "Ventil\tneu"; }, "notes contains a control character"},
    {"notes with line breaks", [](CylinderInput& in) { in.Notes = "Ventil neu\r\ngeprüft\nam Freitag\r"; }, ""},

    // Years from 1900; due months at most ten years ahead; no cleaning in the future.
    {"hydro due 1900-01", [](CylinderInput& in) { in.HydroDue = "1900-01"; }, ""},
    {"hydro due 1899-12", [](CylinderInput& in) { in.HydroDue = "1899-12"; }, "hydro due must not be before 1900"},
    {"hydro due 0099-05", [](CylinderInput& in) { in.HydroDue = "0099-05"; }, "hydro due must not be before 1900"},
    {"hydro due ten years ahead", [](CylinderInput& in) { in.HydroDue = "2036-12"; }, ""},
    {"hydro due a month more", [](CylinderInput& in) { in.HydroDue = "2037-01"; },
     "hydro due must not be more than ten years ahead"},
    {"hydro due 9999-12", [](CylinderInput& in) { in.HydroDue = "9999-12"; },
     "hydro due must not be more than ten years ahead"},
    {"hydro due not a month", [](CylinderInput& in) { in.HydroDue = "99-05"; }, "hydro due must be a month YYYY-MM"},
    {"inspection due 0099-05", [](CylinderInput& in) { in.InspectionDue = "0099-05"; },
     "inspection due must not be before 1900"},
    {"inspection due a month after ten years", [](CylinderInput& in) { in.InspectionDue = "2037-01"; },
     "inspection due must not be more than ten years ahead"},
    {"oxygen clean today", [](CylinderInput& in) { in.OxygenCleanSince = "2026-12-17"; }, ""},
    {"oxygen clean tomorrow", [](CylinderInput& in) { in.OxygenCleanSince = "2026-12-18"; },
     "oxygen clean since must not be after today"},
    {"oxygen clean 0099", [](CylinderInput& in) { in.OxygenCleanSince = "0099-12-31"; },
     "oxygen clean since must not be before 1900"},
    {"oxygen clean since 1900", [](CylinderInput& in) { in.OxygenCleanSince = "1900-01-01"; }, ""},

    // The first field that is wrong is the one named.
    {"serial before owner", [](CylinderInput& in) { in.Serial = "\x01"; in.Owner = "\x01"; },
     "serial contains a control character"},
    {"hydro before oxygen", [](CylinderInput& in) { in.HydroDue = "2040-01"; in.OxygenCleanSince = "2030-01-01"; },
     "hydro due must not be more than ten years ahead"},
};

TEST(Validation, EachFieldRule) {
  for (const auto& c : cases) {
    // A fresh input for each case, so that one case's change cannot leak into the next.
    auto in = valid();
    c.change(in);
    const auto checked = validateCylinder(in, today);
    if (c.message.empty()) {
      // The streamed part is evaluated just on failure, so error() is not touched when the input
      // was accepted.
      EXPECT_TRUE(checked) << c.name << ": " << checked.error().message;
    } else {
      // An unexpected success becomes the word "accepted", which matches no message; the
      // comparison then fails readably without asking for an error that is not there.
      EXPECT_EQ(checked ? std::string_view("accepted") : std::string_view(checked.error().message), c.message) << c.name;
    }
  }
}

TEST(Validation, TheCylinderIsKeptTidy) {
  auto in = valid();
  // Invisible characters and plain blanks are mixed at the front, so stripping must carry on past
  // either kind.
  in.Serial = "\u200B ZR-4711\u00A0\u3000";
  in.Owner = "  Anna  ";
  // Comes back as exactly 12.0, which rounding to tenths and rounding to whole numbers both give.
  in.Capacity = 11.96f;
  // Three changes at once: the ends go, the capital is lowered and the American spelling becomes
  // "aluminium".
  in.Material = " Aluminum ";
  in.OxygenCleanSince = "2026-02-01";
  in.Notes = " neu\r\n";
  in.Retired = true;
  const auto c = validateCylinder(in, today);
  ASSERT_TRUE(c) << c.error().message;
  // Validation hands out no id; one appears once the cylinder has been registered.
  EXPECT_FALSE(c->Id);
  EXPECT_EQ(c->Serial, "ZR-4711");
  EXPECT_EQ(c->Owner, "Anna");
  EXPECT_EQ(c->Capacity, 12.0f);
  EXPECT_EQ(c->Material, "aluminium");
  EXPECT_EQ(c->HydroDue, 2029y / May);
  EXPECT_EQ(c->OxygenCleanSince, 2026y / February / 1d);
  EXPECT_EQ(c->Notes, " neu\r\n");  // notes as written
  EXPECT_TRUE(c->Retired);
  // The ten years count from the day the station is asked on.
  in.HydroDue = "2037-01";
  // On 2027-01-01 ten years reach to 2037-01, so the month passes; one day earlier they end at
  // 2036-12 and the same input fails.
  EXPECT_TRUE(validateCylinder(in, 2027y / January / 1d));
  EXPECT_FALSE(validateCylinder(in, 2026y / December / 31d));
}

}  // namespace
}  // namespace tankwright::cylinders
