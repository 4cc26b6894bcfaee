#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "database_fixture.hpp"
#include "storage/page_marks.hpp"
#include "storage/row_reader.hpp"
#include "support/entries.hpp"

namespace tankwright::storage {
namespace {

// Pages deep in the list start from marks kept between requests. Every page
// must still be the one the list's own statement gives, entries of one
// timestamp in its order included, whoever changed the log in between.
class ListPagesTest : public SecondConnectionTest {
 protected:

  // Writes count entries through the other connection in one transaction;
  // unless all are by Mustermann, about four in five match the search "mu".
  void fill(int count, const std::function<std::int64_t(int)>& timestamp, bool all_by_mustermann = false) {
    elsewhere("BEGIN");
    auto insert = other->prepare(
        "INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, blender, "
        "customer) VALUES (?, 32, 0, 20, 1013, 200, 33, ?, ?)");
    ASSERT_TRUE(insert);
    for (int i = 0; i < count; ++i) {
      insert->bind(0, timestamp(i));
      insert->bind(1, std::string_view(i % 5 == 0 && !all_by_mustermann ? "Weber" : "Mustermann"));
      insert->bind(2, std::string_view(i % 7 == 0 ? "Mumm" : ""));
      ASSERT_TRUE(insert->step());
      ASSERT_TRUE(insert->reset());
    }
    elsewhere("COMMIT");
  }

  // The list's own statements, run on the other connection.
  sqlite::Statement plain(const std::string& head, const std::string& search, const std::string& tail) {
    const std::string filter = search.empty() ? "" : "WHERE blender LIKE ? OR customer LIKE ?";
    auto stmt = other->prepare(head + " FROM measurements " + filter + tail).value();
    if (!search.empty()) {
      stmt.bind(0, "%" + search + "%");
      stmt.bind(1, "%" + search + "%");
    }
    return stmt;
  }
  // The whole list by the list's own statement; a page is a stretch of it,
  // as SQLite reads both from the timestamp index alike.
  std::vector<Measurement> plainList(const std::string& search) {
    auto rows = plain("SELECT " + std::string(measurement_columns), search, " ORDER BY timestamp DESC LIMIT -1 OFFSET 0");
    std::vector<Measurement> items;
    for (auto row = rows.step(); row && *row; row = rows.step()) items.push_back(readMeasurement(rows).value());
    return items;
  }

  // Fails unless the store gives that stretch of the list and its length as the total.
  void expectPage(std::int64_t limit, std::int64_t offset, const std::string& search,
                  const std::vector<Measurement>& list) {
    const auto page = test::listEntries(*store, limit, offset, search);
    ASSERT_TRUE(page) << page.error().message();
    const auto total = static_cast<std::int64_t>(list.size());
    const std::vector<Measurement> expected(list.begin() + std::min(offset, total),
                                            list.begin() + std::min(offset + limit, total));
    if (page->items != expected || page->total != total) {
      FAIL() << "search \"" << search.substr(0, 20) << "\", limit " << limit << ", offset " << offset;
    }
  }

  // Pages of 1, 7 and 20 entries, with and without a search, at every
  // offset near a mark and near the end (past it too) and at every 23rd one
  // in between; stops at the first page that differs.
  void expectEveryPage() {
    for (const std::string search : {"", "mu"}) {
      const auto list = plainList(search);
      const auto total = static_cast<std::int64_t>(list.size());
      for (std::int64_t offset = 0; offset <= total + 21; ++offset) {
        const auto from_mark = offset % PageMarks::spacing;
        if (offset % 23 != 0 && from_mark > 25 && from_mark < PageMarks::spacing - 25 && offset < total - 25) continue;
        for (const std::int64_t limit : {1, 7, 20}) ASSERT_NO_FATAL_FAILURE(expectPage(limit, offset, search, list));
      }
    }
  }

};

constexpr std::int64_t blockTime = 5000;

// Pages go on from a mark by ascending id within its timestamp. That is the
// order of the list's own statement only as long as SQLite reads it from the
// timestamp index, where entries of one timestamp lie by id, and sorts
// nothing itself; with a search as well as without.
TEST_F(ListPagesTest, TheListIsReadInTheOrderOfTheTimestampIndex) {
  for (const std::string search : {"", "mu"}) {
    auto plan = plain("EXPLAIN QUERY PLAN SELECT " + std::string(measurement_columns), search,
                      " ORDER BY timestamp DESC LIMIT ? OFFSET ?");
    const int next = search.empty() ? 0 : 2;
    plan.bind(next, std::int64_t{20});
    plan.bind(next + 1, std::int64_t{50000});
    std::string steps;
    for (auto row = plan.step(); row && *row; row = plan.step()) steps += std::string(plan.column_text(3)) + "\n";
    EXPECT_THAT(steps, testing::HasSubstr("USING INDEX idx_measurements_timestamp")) << search;
    EXPECT_THAT(steps, testing::Not(testing::HasSubstr("TEMP B-TREE"))) << search;
  }
}

TEST_F(ListPagesTest, EveryPageIsThePlainStatementsBeforeAndAfterWrites) {
  const struct {
    std::string log;
    std::function<std::int64_t(int)> timestamp;
  } logs[] = {
      {"one timestamp for all", [](int) { return blockTime; }},
      // Every other entry shares one timestamp, a run that holds the first
      // mark; the others are spread around it, a few of them in pairs.
      {"equal and distinct timestamps",
       [](int i) { return i % 2 == 0 ? blockTime : blockTime - 1000 + (i * 7919) % 1300; }},
  };
  constexpr int entries = 2 * PageMarks::spacing + 150;
  for (const auto& log : logs) {
    SCOPED_TRACE(log.log);
    elsewhere("DELETE FROM measurements");
    fill(entries, log.timestamp);
    {
      SCOPED_TRACE("filled by another connection");
      ASSERT_NO_FATAL_FAILURE(expectEveryPage());
    }

    ASSERT_TRUE(test::addEntry(*store, entry(blockTime, "Mustermann")));
    // The entry of the first mark, its order and search unchanged.
    const auto at_mark = test::listEntries(*store, 1, PageMarks::spacing, "");
    ASSERT_TRUE(at_mark && at_mark->items.size() == 1);
    auto corrected = at_mark->items.front();
    corrected.TankPressure = 232;
    ASSERT_TRUE(test::addEntry(*store, corrected));
    {
      SCOPED_TRACE("after our new entry and our correction");
      ASSERT_NO_FATAL_FAILURE(expectEveryPage());
    }

    // Newer, older and same-time entries, and the first one gone: every mark
    // taken before stands somewhere else now.
    elsewhere("BEGIN");
    for (const std::int64_t at : {blockTime + 5000, blockTime, blockTime - 5000}) {
      elsewhere("INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, blender, customer) "
                "VALUES (" + std::to_string(at) + ", 21, 0, 20, 1013, 'Mustermann', '')");
    }
    elsewhere("DELETE FROM measurements WHERE id = (SELECT MIN(id) FROM measurements)");
    elsewhere("COMMIT");
    {
      SCOPED_TRACE("after another connection's changes");
      ASSERT_NO_FATAL_FAILURE(expectEveryPage());
    }
  }
}

TEST_F(ListPagesTest, ManySearchesPagedDeepAllGetTheirPages) {
  fill(PageMarks::spacing + 100, [](int i) { return i / 3; }, true);
  // More texts than marks are kept for, every one matching every entry, and
  // one too long to keep marks for; each asked twice.
  const std::string name = "mustermann";
  std::set<std::string> texts;
  for (std::size_t at = 0; at < name.size(); ++at) {
    for (std::size_t length = 1; at + length <= name.size(); ++length) texts.insert(name.substr(at, length));
  }
  ASSERT_GT(texts.size(), PageMarks::maxTexts);
  texts.insert(std::string(PageMarks::maxSearchBytes + 1, '%'));
  const auto list = plainList("");
  const auto total = static_cast<std::int64_t>(list.size());
  for (int round = 0; round < 2; ++round) {
    for (const auto& search : texts) {
      for (const std::int64_t offset : {PageMarks::spacing, total - 10, total}) {
        ASSERT_NO_FATAL_FAILURE(expectPage(20, offset, search, list));
      }
    }
  }
}

}  // namespace
}  // namespace tankwright::storage
