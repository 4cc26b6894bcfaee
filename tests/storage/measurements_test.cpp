/*
 * Exercises saving, correcting, fetching, paging and searching entries through the store, with raw
 * SQL where a test needs a row the store would not write or wants to see the stored value itself.
 * Values are rounded to one decimal on the way in and again on the way out. Lookups keep three
 * outcomes apart: an entry, no such entry, and a failed read. The last test closes the store and
 * expects errors from then on.
 */
#include "database_fixture.hpp"
#include "support/entries.hpp"

namespace tankwright::storage {
namespace {

using MeasurementsTest = DatabaseTest;

// A float rarely equals the decimal written. 20.95f lies just above it and gives 21.0, while
// 99.95f and 35.05f lie just below and give 99.9 and 35.0. 0.25f is exact, a true half, and goes
// up to 0.3.
TEST(Round, OneDecimalHalvesAwayFromZeroOnTheWidenedValue) {
  const struct {
    float in;
    float out;
  } cases[] = {{20.94f, 20.9f}, {20.95f, 21.0f}, {99.95f, 99.9f}, {0.25f, 0.3f},
               {-0.05f, -0.1f}, {35.05f, 35.0f}, {20.96f, 21.0f}, {0.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_EQ(record::round(c.in), c.out) << c.in;
}

TEST_F(MeasurementsTest, StoresRoundedThirtyTwoBitValuesAndReadsThemBack) {
  auto m = entry(1714566896, "Ann", "Bob");
  m.Oxygen = 20.94f;
  m.Helium = 35.05f;
  ASSERT_TRUE(test::addEntry(*store, m));
  // SQLite keeps a REAL in 64 bits, so the stored value is 20.9f widened; a comparison with 20.9
  // would be false.
  EXPECT_EQ(query("SELECT oxygen = 20.899999618530273 AND helium = 35.0 FROM measurements"), "1");

  // Written past the store and so not rounded: 20.96 must come back as 21.0, which shows that
  // reading rounds too. Timestamp 5 puts this row second.
  sql("INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, blender, customer) "
      "VALUES (5, 20.96, 0, 0, 0, 'x', 'y')");
  auto page = test::listEntries(*store, 10, 0, "");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->items.size(), 2u);
  EXPECT_EQ(page->items[0].Id, "1");
  EXPECT_EQ(page->items[0].Oxygen, 20.9f);
  EXPECT_EQ(page->items[0].Helium, 35.0f);
  EXPECT_EQ(page->items[1].Oxygen, 21.0f);
  EXPECT_EQ(page->items[1].TankPressure, 0);  // column default
}

TEST_F(MeasurementsTest, ACorrectionChangesOnlyTheFourUserFields) {
  ASSERT_TRUE(test::addEntry(*store, entry(100, "Ann", "Bob")));
  ASSERT_EQ(test::correctEntry(*store, "1", {.TankPressure = 230, .Mod = 21, .Blender = "Cleo", .Customer = "Dan"}),
            true);
  auto got = store->fills().GetMeasurement("1");
  ASSERT_TRUE(got && *got);
  // Built with the old timestamp and the helper's other values, so comparing whole records shows
  // that the remaining fields survived the correction.
  auto expected = entry(100, "Cleo", "Dan");
  expected.Id = "1";
  expected.TankPressure = 230;
  expected.Mod = 21;
  EXPECT_EQ(**got, expected);

  // Nothing to correct: refused, and nothing is written.
  EXPECT_FALSE(test::correctEntry(*store, "9999", {.TankPressure = 230, .Mod = 21, .Blender = "X", .Customer = ""}));
  EXPECT_EQ(query("SELECT count(*) FROM measurements"), "1");
}

TEST_F(MeasurementsTest, GetMeasurementOfUnknownIdIsNothing) {
  ASSERT_TRUE(test::addEntry(*store, entry(1, "Ann")));
  // No number, an id not yet given out, and no text at all: each is a successful lookup that holds
  // nothing, not an error.
  for (const char* id : {"abc", "2", ""}) {
    auto got = store->fills().GetMeasurement(id);
    ASSERT_TRUE(got) << id;
    EXPECT_FALSE(*got) << id;
  }
}

TEST_F(MeasurementsTest, PagesNewestFirstWithTotal) {
  for (int i = 1; i <= 25; ++i) ASSERT_TRUE(test::addEntry(*store, entry(1000 + i, "B" + std::to_string(i))));
  // Offset 20 skips 1025 down to 1006, so five entries are left for a page of ten.
  auto page = test::listEntries(*store, 10, 20, "");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total, 25);
  ASSERT_EQ(page->items.size(), 5u);
  EXPECT_EQ(page->items.front().Timestamp, 1005);
  EXPECT_EQ(page->items.back().Timestamp, 1001);

  auto beyond = test::listEntries(*store, 10, 30, "");
  ASSERT_TRUE(beyond);
  EXPECT_TRUE(beyond->items.empty());
  EXPECT_EQ(beyond->total, 25);
}

TEST_F(MeasurementsTest, SearchIsAnUnescapedCaseInsensitiveAsciiLike) {
  ASSERT_TRUE(test::addEntry(*store, entry(1, "Ann", "MÜLLER")));
  ASSERT_TRUE(test::addEntry(*store, entry(2, "Mustermann", "")));
  ASSERT_TRUE(test::addEntry(*store, entry(3, "Eve", "MUELLER")));
  ASSERT_TRUE(test::addEntry(*store, entry(4, "", "")));
  // Timestamps stand newest first. SQLite's LIKE folds only ASCII letters, so "mü" misses MÜLLER.
  // An underscore needs one character and leaves out entry 4, whose names are both empty; the
  // percent sign matches that one too.
  const struct {
    const char* search;
    std::vector<std::int64_t> timestamps;
  } cases[] = {
      {"mü", {}},
      {"MÜ", {1}},
      {"mu", {3, 2}},
      {"_", {3, 2, 1}},
      {"%", {4, 3, 2, 1}},
      {"nobody", {}},
      {"'; DROP TABLE measurements; --", {}},
  };
  for (const auto& c : cases) {
    auto page = test::listEntries(*store, 200, 0, c.search);
    ASSERT_TRUE(page) << c.search;
    std::vector<std::int64_t> got;
    for (const auto& m : page->items) got.push_back(m.Timestamp);
    EXPECT_EQ(got, c.timestamps) << c.search;
    EXPECT_EQ(page->total, static_cast<std::int64_t>(c.timestamps.size())) << c.search;
  }
}

TEST_F(MeasurementsTest, NullWrittenByAnotherProgramIsAReadFailure) {
  ASSERT_TRUE(test::addEntry(*store, entry(1, "Ann", "Bob")));
  // The column allows NULL, so the update succeeds and the fault shows only when the row is read.
  sql("UPDATE measurements SET customer = NULL");
  auto page = test::listEntries(*store, 10, 0, "");
  ASSERT_FALSE(page);
  EXPECT_NE(page.error().message().find("customer"), std::string::npos) << page.error().message();
  auto got = store->fills().GetMeasurement("1");
  EXPECT_FALSE(got);
}

TEST_F(MeasurementsTest, OperationsAfterCloseFailCleanly) {
  ASSERT_TRUE(store->Close());
  EXPECT_TRUE(store->Close());  // twice is harmless
  auto page = test::listEntries(*store, 10, 0, "");
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().message(), "database is closed");
  EXPECT_FALSE(test::addEntry(*store, entry(1, "Ann")));
  // Destroys the store inside the test, so that tearing down one already closed is covered too.
  store.reset();
}

}  // namespace
}  // namespace tankwright::storage
