/*
 * Checks that the total handed out with a page of the list is right straight after the log
 * changes, whether the store or a second connection made the change. Each test saves entries
 * through the store, then asks for totals by listing a page of up to 20 entries, so the number is
 * checked where a caller gets it. The changes build on one another: an expected total holds only
 * for the rows left by the steps before it.
 */
#include <functional>
#include <optional>

#include "database_fixture.hpp"
#include "storage/count_cache.hpp"
#include "support/entries.hpp"

namespace tankwright::storage {
namespace {

// The totals of the list are kept between requests; these tests change the
// log in every way there is and look at the next total at once.
class ListTotalsTest : public SecondConnectionTest {
 protected:

  // A failed listing is recorded here and gives -1, which no count can equal, so the caller's
  // comparison fails too instead of passing by chance.
  std::int64_t total(const std::string& search, std::int64_t offset = 0) {
    auto page = test::listEntries(*store, 20, offset, search);
    EXPECT_TRUE(page) << page.error().message();
    return page ? page->total : -1;
  }

  // Hides the namespace's function of the same name, hence the qualified call. The clock is raised
  // before use, so the first entry gets 1001 and each later one counts as newer.
  Measurement entry(std::string blender, std::string customer) {
    return storage::entry(++clock, std::move(blender), std::move(customer));
  }

  std::int64_t clock = 1000;
};

TEST_F(ListTotalsTest, AnEntryWrittenByAnotherConnectionIsCountedAtOnce) {
  ASSERT_TRUE(test::addEntry(*store, entry("Ann", "Mustermann")));
  ASSERT_TRUE(test::addEntry(*store, entry("Bob", "Weber")));
  EXPECT_EQ(total(""), 2);
  EXPECT_EQ(total("mu"), 1);

  // 5000 lies above the 1001 and 1002 given out so far, so this row must lead the list.
  elsewhere("INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, blender, customer) "
            "VALUES (5000, 21, 0, 20, 1013, 'Mutz', 'Eve')");
  EXPECT_EQ(total(""), 3);
  EXPECT_EQ(total("mu"), 2);
  auto page = test::listEntries(*store, 20, 0, "");
  ASSERT_TRUE(page);
  ASSERT_FALSE(page->items.empty());
  EXPECT_EQ(page->items.front().Blender, "Mutz");
}

TEST_F(ListTotalsTest, TotalsFollowEveryKindOfChange) {
  ASSERT_TRUE(test::addEntry(*store, entry("Ann", "Mustermann")));
  ASSERT_TRUE(test::addEntry(*store, entry("Bob", "Weber")));
  // The steps run in order on the same rows. The search counts Mustermann first (1), then Mueller
  // (2), then Mumm (3); it loses Mustermann to Ann (2) and Mueller with row 3 (1), and gains three
  // Mucks (4).
  const struct {
    std::string change;
    std::function<void()> apply;
    std::int64_t all;
    std::int64_t mu;
  } steps[] = {
      {"nothing changed", [] {}, 2, 1},
      {"our new entry", [&] { ASSERT_TRUE(test::addEntry(*store, entry("Mueller", "Ann"))); }, 3, 2},
      {"our correction of a name",
       [&] {
         const auto bob = entry("Bob", "Weber");
         ASSERT_TRUE(test::correctEntry(
             *store, "2",
             {.TankPressure = bob.TankPressure, .Mod = bob.Mod, .Blender = bob.Blender, .Customer = "Mumm"}));
       },
       3, 3},
      {"a name changed elsewhere", [&] { elsewhere("UPDATE measurements SET customer = 'Ann' WHERE id = 1"); }, 3, 2},
      {"an entry deleted elsewhere", [&] { elsewhere("DELETE FROM measurements WHERE id = 3"); }, 2, 1},
      {"a transaction of several entries elsewhere",
       [&] {
         // One transaction makes the three rows visible to the store together, at the commit.
         elsewhere("BEGIN");
         for (int i = 0; i < 3; ++i) {
           elsewhere("INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, blender, customer) "
                     "VALUES (1, 21, 0, 20, 1013, 'Muck', '')");
         }
         elsewhere("COMMIT");
       },
       5, 4},
      {"every entry deleted elsewhere", [&] { elsewhere("DELETE FROM measurements"); }, 0, 0},
  };
  for (const auto& step : steps) {
    step.apply();
    // Twice each: the second answer may come from what the first one counted.
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(total(""), step.all) << step.change;
      EXPECT_EQ(total("mu"), step.mu) << step.change;
      // A page past the end has no row to hold the snapshot open.
      EXPECT_EQ(total("", 100), step.all) << step.change;
    }
  }
}

TEST_F(ListTotalsTest, ManyDifferentSearchesAllGetTheirOwnTotals) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(test::addEntry(*store, entry("B" + std::to_string(i), "")));
  // More texts than are kept, one too long to keep, each asked twice.
  std::vector<std::pair<std::string, std::int64_t>> searches;
  for (int i = 0; i < 10; ++i) searches.emplace_back("B" + std::to_string(i), 1);
  // No blender holds an x and the customers are empty, so these texts find nothing, while B0 to B9
  // find one entry each.
  for (std::size_t i = 0; i < CountCache::maxEntries; ++i) searches.emplace_back("x" + std::to_string(i), 0);
  // A pattern of percent signs alone matches any text, so all ten entries count although the
  // search is one byte over the limit.
  searches.emplace_back(std::string(CountCache::maxSearchBytes + 1, '%'), 10);
  for (int round = 0; round < 2; ++round) {
    for (const auto& [search, expected] : searches) EXPECT_EQ(total(search), expected) << search.substr(0, 20);
  }
}

}  // namespace
}  // namespace tankwright::storage
