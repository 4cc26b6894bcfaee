#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "support/local_zone.hpp"
#include "support/log_capture.hpp"
#include "web/measurements/api_fixture.hpp"

namespace tankwright::web::measurements {
namespace {

constexpr std::int64_t first = 1700000000;

// What a page answer holds, read back from its JSON.
struct Page {
  std::vector<std::int64_t> timestamps;
  std::int64_t total = -1;
};

class ListTest : public MeasurementsApiTest {
 protected:
  // Entry i (1 to n) has timestamp first + i, so the newest is entry n.
  void fill(int n) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) +
        ") INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, blender, "
        "customer) SELECT " +
        std::to_string(first) + " + i, 21, 0, 20, 1013, 200, 56, 'B' || i, 'C' || i FROM n");
  }

  Page page(const std::string& query) const {
    const auto w = list(query);
    EXPECT_EQ(w.status, 200) << query;
    Page p;
    const auto doc = boost::json::parse(w.body).as_object();
    for (const auto& item : doc.at("items").as_array()) p.timestamps.push_back(item.at("timestamp").as_int64());
    p.total = doc.at("total").as_int64();
    return p;
  }

  // The timestamps of count entries, newest first, starting skip entries below the newest.
  static std::vector<std::int64_t> newest(int total, int skip, int count) {
    std::vector<std::int64_t> out;
    for (int i = 0; i < count; ++i) out.push_back(first + total - skip - i);
    return out;
  }
};

TEST_F(ListTest, LimitIsOneTo200ElseTwenty) {
  fill(205);
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 20},
      {"limit=", 20},
      {"limit=0", 20},
      {"limit=-0", 20},
      {"limit=201", 20},
      {"limit=-5", 20},
      {"limit=abc", 20},
      {"limit=%2B-5", 20},
      {"limit=%2B%2B5", 20},
      {"limit=+7", 20},  // "+" is a blank in a query
      {"limit=%205", 20},
      {"limit=5%20", 20},
      {"limit=0x10", 20},
      {"limit=1e1", 20},
      {"limit=5.0", 20},
      {"limit=1_0", 20},
      {"limit=99999999999999999999", 20},
      {"limit=1", 1},
      {"limit=200", 200},
      {"limit=007", 7},
      {"limit=%2B7", 7},
      {"limit=5&limit=7", 5},
  };
  for (const auto& [query, size] : cases) {
    const auto p = page(query);
    EXPECT_EQ(p.timestamps, newest(205, 0, size)) << query;
    EXPECT_EQ(p.total, 205) << query;
  }
}

TEST_F(ListTest, OffsetCountsEntriesFromTheNewest) {
  fill(205);
  const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cases = {
      {"offset=-1", newest(205, 0, 20)},   {"offset=x", newest(205, 0, 20)},
      {"offset=%201", newest(205, 0, 20)}, {"offset=99999999999999999999", newest(205, 0, 20)},
      {"offset=+3", newest(205, 0, 20)},  // "+" is a blank in a query
      {"offset=%2B3", newest(205, 3, 20)}, {"limit=10&offset=20", newest(205, 20, 10)},
      {"offset=200", newest(205, 200, 5)}, {"offset=205", {}},
      {"offset=9223372036854775807", {}},  {"limit=200&offset=9223372036854775807", {}},
  };
  for (const auto& [query, timestamps] : cases) {
    const auto p = page(query);
    EXPECT_EQ(p.timestamps, timestamps) << query;
    EXPECT_EQ(p.total, 205) << query;
  }
}

TEST_F(ListTest, SearchesBlenderAndCustomerNames) {
  for (const auto& [blender, customer] : std::vector<std::pair<std::string, std::string>>{
           {"Mustermann", "Anna"}, {"Bob", "MUELLER"}, {"Bob", "MÜLLER"}, {"100% Eva", R"(O'Brien \"Jr\")"}}) {
    ASSERT_EQ(call("POST", Body().set("blender", quoted(blender)).set("customer", quoted(customer)).json()).status,
              201);
  }
  sql("UPDATE measurements SET timestamp = timestamp + id");
  sql("INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, blender, "
      "customer) VALUES (1700000005, 21, 0, 20, 1013, 200, 56, '', '')");
  // Timestamps 1700000001 to 1700000005 belong to entries 1 to 5.
  const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cases = {
      {"q=", {first + 5, first + 4, first + 3, first + 2, first + 1}},
      {"q=mu", {first + 2, first + 1}},
      {"q=MU", {first + 2, first + 1}},
      {"q=m%C3%BC", {}},
      {"q=_", {first + 4, first + 3, first + 2, first + 1}},
      {"q=%25", {first + 5, first + 4, first + 3, first + 2, first + 1}},
      {"q=100%25+Eva", {first + 4}},
      {"q=%27", {first + 4}},
      {"q=%22Jr%22", {first + 4}},
      {"q=bob", {first + 3, first + 2}},
      {"q=%FF%FE", {}},
      {"q=zzz&q=mu", {}},
  };
  for (const auto& [query, timestamps] : cases) {
    const auto p = page(query);
    EXPECT_EQ(p.timestamps, timestamps) << query;
    EXPECT_EQ(p.total, static_cast<std::int64_t>(timestamps.size())) << query;
  }
  EXPECT_EQ(list("q=zzz").body, "{\"items\":[],\"total\":0}\n");
  // SQLite leaves the meaning of a NUL in a LIKE pattern open; it only must not hurt.
  EXPECT_EQ(list("q=a%00b").status, 200);
}

// Answers are kept between requests; every change of the log, by us or by
// another connection on the file, must show in the next answer.
TEST_F(ListTest, EveryAnswerShowsTheLogAsItIsNow) {
  fill(30);
  // More different pages than are kept, asked for in turns.
  const std::vector<std::pair<std::string, std::vector<std::int64_t>>> pages = {
      {"limit=5", newest(30, 0, 5)},
      {"limit=5&offset=5", newest(30, 5, 5)},
      {"limit=3", newest(30, 0, 3)},
      {"q=B2", {first + 29, first + 28, first + 27, first + 26, first + 25, first + 24, first + 23, first + 22,
                first + 21, first + 20, first + 2}},
      {"limit=7&q=C", newest(30, 0, 7)},
  };
  for (int turn = 0; turn < 2; ++turn) {
    for (const auto& [query, timestamps] : pages) EXPECT_EQ(page(query).timestamps, timestamps) << query;
  }
  const std::string before = list("limit=5").body;
  EXPECT_EQ(list("limit=5").body, before);

  // Another connection changes an entry on the page, then one that is not on it.
  sql("UPDATE measurements SET customer = 'Elsewhere' WHERE timestamp = " + std::to_string(first + 30));
  const std::string changed = list("limit=5").body;
  EXPECT_NE(changed.find("\"customer\":\"Elsewhere\""), std::string::npos) << changed;
  sql("DELETE FROM measurements WHERE timestamp = " + std::to_string(first + 1));
  EXPECT_EQ(page("limit=5").total, 29);

  // Our own save.
  ASSERT_EQ(call("POST", Body().set("timestamp", std::to_string(first + 99)).json()).status, 201);
  const auto after = page("limit=5");
  EXPECT_EQ(after.total, 30);
  ASSERT_FALSE(after.timestamps.empty());
  EXPECT_EQ(after.timestamps.front(), first + 99);
  EXPECT_EQ(page("limit=5&offset=5").timestamps, newest(30, 4, 5));
}

// The period and the serial of the cylinder at the fill narrow the list,
// alone, together and with the name search, on the first pages and deep
// ones alike, and the total counts what they let through.
TEST_F(ListTest, APeriodAndASerialNarrowThePagesAndTheTotal) {
  const test::LocalZone zone{test::LocalZone::berlin};
  // Entry i (1 to 2600) a minute after the one before, from 2023-11-14
  // 23:14 in Berlin to 2023-11-16 18:33. Even entries were filled into
  // ZR-4711, odd ones that are a multiple of 5 into AB 12, the rest into
  // no cylinder. The register has since renamed ZR-4711: a fill keeps its
  // serial as it was.
  constexpr int count = 2600;
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
      ") INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, blender, "
      "customer) SELECT " + std::to_string(first) + " + 60 * i, 21, 0, 20, 1013, 200, 56, 'B' || i, 'C' || i FROM n");
  sql("INSERT INTO cylinders (id, serial, serial_key, owner, capacity, working_pressure, material, hydro_due, "
      "inspection_due, oxygen_clean_since, notes, retired, created, changed) VALUES "
      "(1, 'NEW-9', 'new9', '', 12, 232, 'steel', '2030-01', '2030-01', '', '', 0, 0, 0), "
      "(2, 'AB 12', 'ab12', '', 12, 232, 'steel', '2030-01', '2030-01', '', '', 0, 0, 0)");
  sql("INSERT INTO fill_cylinders (measurement_id, cylinder_id, findings, serial, owner, working_pressure) "
      "SELECT id, CASE WHEN id % 2 = 0 THEN 1 ELSE 2 END, '', CASE WHEN id % 2 = 0 THEN 'ZR-4711' ELSE 'AB 12' END, "
      "'', 232 FROM measurements WHERE id % 2 = 0 OR id % 5 = 0");
  const auto zr = [](int i) { return i % 2 == 0; };
  const auto ab = [](int i) { return i % 2 == 1 && i % 5 == 0; };
  // 2023-11-15 in Berlin: entries 47 to 1486.
  const auto nov15 = [](int i) { return i >= 47 && i <= 1486; };
  const auto fromNov15 = [](int i) { return i >= 47; };

  const struct {
    std::string query;
    std::function<bool(int)> holds;
    int offset;
    int limit;
  } cases[] = {
      {"serial=zr4711&limit=5", zr, 0, 5},
      {"serial=%EF%BC%BA%EF%BC%B2-47&limit=5", zr, 0, 5},  // ＺＲ-47: the register's key
      {"serial=new9", [](int) { return false; }, 0, 20},  // the register's serial today is not the fill's
      {"serial=ab&from=2023-11-15&to=2023-11-15&limit=7&offset=3", [&](int i) { return ab(i) && nov15(i); }, 3, 7},
      {"from=2023-11-15&to=2023-11-15&limit=5&offset=1430", nov15, 1430, 5},
      {"from=2023-11-15&limit=3&offset=1200", fromNov15, 1200, 3},
      {"q=b1&serial=ab12&limit=5", [&](int i) { return ab(i) && std::to_string(i)[0] == '1'; }, 0, 5},
      {"serial=zr&offset=1000&limit=4", zr, 1000, 4},
      {"serial=zr&from=2023-11-15&offset=1250&limit=30", [&](int i) { return zr(i) && fromNov15(i); }, 1250, 30},
      {"serial=&limit=2", [](int) { return true; }, 0, 2},
      {"serial=+-+&limit=2", [](int) { return true; }, 0, 2},  // no key: no serial
      {"cylinder=2&serial=zr&from=2023-11-16&limit=3", ab, 0, 3},  // one cylinder's fills, as before
  };
  // Twice, in turns: what is kept between requests keys on every part.
  for (int turn = 0; turn < 2; ++turn) {
    for (const auto& c : cases) {
      std::vector<std::int64_t> all;
      for (int i = count; i >= 1; --i) {
        if (c.holds(i)) all.push_back(first + 60 * i);
      }
      const auto from = all.begin() + std::min<std::ptrdiff_t>(c.offset, std::ssize(all));
      const std::vector<std::int64_t> expected(from, from + std::min<std::ptrdiff_t>(c.limit, all.end() - from));
      const auto p = page(c.query);
      EXPECT_EQ(p.timestamps, expected) << c.query;
      EXPECT_EQ(p.total, std::ssize(all)) << c.query;
    }
  }

  EXPECT_EQ(list("from=2023-02-30").body,
            errorBody("invalid date", R"("code":"not_a_day","field":"from","value":"2023-02-30")"));
  EXPECT_EQ(list("from=2023-11-16&to=2023-11-15").status, 400);
  EXPECT_EQ(list("from=2023-11-16&to=2023-11-15").body,
            errorBody("from must not be after to", R"("code":"from_after_to")"));
  // Without the new parameters the answer is the one it always was.
  EXPECT_EQ(list("limit=1&serial=&from=&to=").body, list("limit=1").body);
}

TEST_F(ListTest, AnEmptyLogIsAnEmptyArray) {
  const auto w = list("");
  EXPECT_EQ(w.status, 200);
  ASSERT_NE(w.header("Content-Type"), nullptr);
  EXPECT_EQ(*w.header("Content-Type"), "application/json");
  EXPECT_EQ(w.body, "{\"items\":[],\"total\":0}\n");
}

TEST_F(ListTest, AFailingStoreAnswers500) {
  sql("DROP TABLE measurements");
  test::LogCapture log;
  const auto w = list("");
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(w.body, errorBody("list failed"));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"list failed: no such table: measurements"});
}

}  // namespace
}  // namespace tankwright::web::measurements
