/*
 * Checks that a fill and the link to its cylinder are saved as one unit. The test records fills
 * with and without a cylinder, reads them back through the store, then makes the database refuse
 * the link to see that the entry disappears with it. A last save shows that the failure did not
 * leave the connection stuck.
 */
#include <gtest/gtest.h>

#include "fill_book_fixture.hpp"

namespace tankwright::fillbook {
namespace {

using namespace std::chrono;

// 2024-05-01 12:34:56 UTC.
constexpr std::int64_t may_first = 1714566896;

using RecordTest = FillBookTest;

TEST_F(RecordTest, AnEntryAndItsLinkAreStoredTogetherOrNotAtAll) {
  auto overdue = cylinder("12345");
  // Already past on the fill's day, 2024-05-01, so the stored link has to carry the overdue
  // finding together with this month.
  overdue.InspectionDue = 2024y / March;
  const auto id = add(overdue);
  const std::optional<std::int64_t> cylinderId = id;
  auto saved = book().Record(storage::entry(may_first, "Anna"), cylinderId);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, "1");
  // Ten seconds later, which settles the newest-first order; nullopt records a fill without a
  // cylinder.
  ASSERT_TRUE(book().Record(storage::entry(may_first + 10, "Bert"), std::nullopt));
  // The cylinder as it was at the fill, with the findings for the fill's day.
  const storage::CylinderLink link{.CylinderId = id,
                                   .Serial = "12345",
                                   .Owner = "Anna",
                                   .WorkingPressure = 232,
                                   .Findings = {{cylinders::Code::inspection_overdue, 2024y / March}}};
  auto page = store->fills().ListMeasurements({.limit = 10, .offset = 0, .search = "", .serialKey = {}, .cylinder = std::nullopt,
                                               .withCylinder = true, .withSignature = false});
  ASSERT_TRUE(page);
  ASSERT_EQ(page->items.size(), 2u);
  EXPECT_EQ(page->items[0].Entry.Blender, "Bert");  // newest first
  EXPECT_FALSE(page->items[0].Extras.Cylinder);
  EXPECT_EQ(page->items[1].Extras.Cylinder, link);

  // A failure between the entry and its link leaves neither.
  sql("CREATE TRIGGER refuse_link BEFORE INSERT ON fill_cylinders BEGIN SELECT RAISE(ABORT, 'injected'); END");
  // The trigger refuses rows in fill_cylinders alone, so nothing stops the entry itself; the
  // counts below show it was taken back.
  auto failed = book().Record(storage::entry(may_first + 200, "Bert"), cylinderId);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().status, 500);
  // The trigger's own text reaches the caller as the message.
  EXPECT_EQ(failed.error().message, "injected");
  EXPECT_EQ(count("measurements"), 2);
  EXPECT_EQ(count("fill_cylinders"), 1);
  // And the connection goes on: the next save is whole.
  sql("DROP TRIGGER refuse_link");
  ASSERT_TRUE(book().Record(storage::entry(may_first + 300, "Carl"), cylinderId));
  // Filtering by cylinder leaves out the fill saved without one, so the total is 2 although three
  // entries are stored.
  auto fills = store->fills().ListMeasurements({.limit = 10, .offset = 0, .search = "", .serialKey = {}, .cylinder = id,
                                                .withCylinder = false, .withSignature = false});
  ASSERT_TRUE(fills);
  EXPECT_EQ(fills->total, 2);
  ASSERT_EQ(fills->items.size(), 2u);
  EXPECT_EQ(fills->items[0].Entry.Blender, "Carl");  // newest first
  EXPECT_EQ(fills->items[1].Entry.Blender, "Anna");
}

}  // namespace
}  // namespace tankwright::fillbook
