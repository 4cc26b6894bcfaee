/*
 * Reads the log by time range in batches and checks the order, the bounds, the search and the
 * failure on an unreadable row. The helper carries the position of the last row from one batch to
 * the next, so the result must not depend on the batch size. Ids count up from 1 in the order of
 * saving, which is how the expected lists are to be read.
 */
#include <gtest/gtest.h>

#include "storage/database_fixture.hpp"
#include "support/entries.hpp"

namespace tankwright::storage {
namespace {

class MeasurementRangeTest : public DatabaseTest {
 protected:
  // Reads the whole range batch by batch, as an export does; the ids in order.
  std::vector<std::string> readAll(const MeasurementRange& range, std::int64_t batch) {
    std::vector<std::string> ids;
    RangePosition after;
    while (true) {
      auto got = store->fills().ListMeasurementRange(range, after, batch);
      EXPECT_TRUE(got) << got.error().message();
      // Only an empty batch marks the end, so a range costs one read more than it has batches. A
      // failed read ends the loop as well, since its position would never advance.
      if (!got || got->empty()) break;
      for (const auto& fill : *got) ids.push_back(*fill.Entry.Id);
      // The timestamp alone would not do. In batches of two the first test reads 6 2, 3 4, 5 1,
      // and the second batch stops inside the entries at 200, with id 5 still to come.
      after = {.timestamp = got->back().Entry.Timestamp, .id = std::stoll(*got->back().Entry.Id)};
      EXPECT_LE(got->size(), static_cast<std::size_t>(batch));
    }
    return ids;
  }
};

TEST_F(MeasurementRangeTest, OldestFirstTiesByIdAcrossBatchBorders) {
  // Saved out of time order, with three entries sharing one second.
  for (const std::int64_t t : {300, 100, 200, 200, 200, 50}) ASSERT_TRUE(test::addEntry(*store, entry(t, "Anna")));
  const std::vector<std::string> expected = {"6", "2", "3", "4", "5", "1"};
  for (const std::int64_t batch : {1, 2, 4, 100}) EXPECT_EQ(readAll({}, batch), expected) << batch;
}

TEST_F(MeasurementRangeTest, FromIsInclusiveToIsNotAndSearchIsTheListsSearch) {
  ASSERT_TRUE(test::addEntry(*store, entry(99, "Anna", "Bert")));
  ASSERT_TRUE(test::addEntry(*store, entry(100, "Anna", "Bert")));
  ASSERT_TRUE(test::addEntry(*store, entry(150, "Carl", "MUELLER")));
  ASSERT_TRUE(test::addEntry(*store, entry(199, "Dora", "Emil")));
  ASSERT_TRUE(test::addEntry(*store, entry(200, "Anna", "Bert")));
  EXPECT_EQ(readAll({.from = 100, .to = 200, .search = "", .serialKey = ""}, 2), (std::vector<std::string>{"2", "3", "4"}));
  // Ids 1 and 5 match the name too, but 99 lies before the range and 200 is its excluded end.
  EXPECT_EQ(readAll({.from = 100, .to = 200, .search = "anna", .serialKey = ""}, 2), (std::vector<std::string>{"2"}));
  EXPECT_EQ(readAll({.from = 0, .to = 1000, .search = "mue", .serialKey = ""}, 2), (std::vector<std::string>{"3"}));
  EXPECT_EQ(readAll({.from = 0, .to = 1000, .search = "_", .serialKey = ""}, 10).size(), 5u);  // the list's LIKE, wildcards and all
  EXPECT_TRUE(readAll({.from = 201, .to = 1000, .search = "", .serialKey = ""}, 10).empty());
}

TEST_F(MeasurementRangeTest, AnUnreadableRowFailsTheBatch) {
  ASSERT_TRUE(test::addEntry(*store, entry(100, "Anna", "Bert")));
  sql("UPDATE measurements SET customer = NULL");
  EXPECT_FALSE(store->fills().ListMeasurementRange({}, {}, 10));
}

}  // namespace
}  // namespace tankwright::storage
