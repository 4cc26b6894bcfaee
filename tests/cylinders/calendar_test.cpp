/*
 * Checks that months and days are read in one strict form and written back in the same form.
 */
#include "base/calendar.hpp"

#include <gtest/gtest.h>

namespace tankwright::base {
namespace {

using namespace std::chrono;

TEST(Calendar, MonthsAndDaysReadOnlyInTheirOwnForm) {
  EXPECT_EQ(parseMonth("2026-03"), 2026y / March);
  EXPECT_EQ(parseDay("2028-02-29"), 2028y / February / 29d);
  for (const auto bad : {"2026-3", "2026-13", "2026-00", "0000-01", "26-03", "2026/03", "2026-03 ", "+026-03", ""}) {
    EXPECT_FALSE(parseMonth(bad)) << bad;
  }
  // Well-formed text must also name a real day: 2028 has a 29 February, 2027 has none.
  for (const auto bad : {"2027-02-29", "2026-04-31", "2026-03-1", "2026-03-01x", "2026-03"}) {
    EXPECT_FALSE(parseDay(bad)) << bad;
  }
  EXPECT_EQ(formatMonth(2026y / March), "2026-03");
  EXPECT_EQ(formatDay(2026y / March / 7d), "2026-03-07");
}

}  // namespace
}  // namespace tankwright::base
