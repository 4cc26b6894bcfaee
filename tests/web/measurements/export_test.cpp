/*
 * Exports the fill log as a CSV file through the handler and compares the result with the expected
 * bytes, rows or error answers. Tests set the language, save entries with chosen timestamps, then
 * call the handler and drain the streamed body into one string. The local zone is Berlin
 * throughout, because dates in the file, day limits in the query and the file name all depend on
 * it. Further tests cover a log too long for one piece, refused queries and methods, and a
 * database that fails before the file begins.
 */
#include <cstdlib>
#include <ctime>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "storage/database_fixture.hpp"
#include "support/local_zone.hpp"
#include "support/log_capture.hpp"
#include "web/measurements/export/handler.hpp"
#include "storage/saver.hpp"
#include "support/entries.hpp"

namespace tankwright::web::mexport {
namespace {

// The UTF-8 byte order mark, expected once at the very start of a file, before the header. Tests
// turn it into a std::string first so that it can be joined with +.
constexpr std::string_view bom = "\xEF\xBB\xBF";
const std::string english_header =
    "No.,Date,Time,Oxygen %,Helium %,Tank pressure bar,MOD m,Blender,Customer,Temperature °C,Air pressure hPa,"
    "Cylinder,Findings,Signed,Diver,Corrections\r\n";
// The German file separates fields with semicolons because the comma is its decimal mark.
const std::string german_header =
    "Nr.;Datum;Uhrzeit;Sauerstoff %;Helium %;Flaschendruck bar;MOD m;Blender;Kunde;Temperatur °C;Luftdruck hPa;Flasche;"
    "Befund;Unterschrift;Taucher;Korrekturen\r\n";

// 2024-05-01 12:34:56 UTC, 14:34:56 in Berlin's summer time.
constexpr std::int64_t may_first = 1714566896;

// Builds a request, hands it to a fresh handler and collects the streamed file. Tests that compare
// dates or separators call language() before they export.
class ExportTest : public storage::DatabaseTest {
 protected:

  response::Response call(const std::string& query, const std::string& method = "GET") const {
    const request::Request r{.method = method, .path = "/api/measurements/export", .raw_query = query, .headers = {},
                             .body = {}, .address = "192.0.2.7"};
    // The handler is a temporary and gone when this returns, while the stream is read later in
    // drain(). The stream therefore has to work without the handler, though it may still need the
    // store.
    return NewHandler(*store).HandleExport(r);
  }

  // The whole body, piece by piece as the server takes it.
  static std::string drain(response::Response& w, int* pieces = nullptr) {
    EXPECT_TRUE(w.stream.has_value());
    // An answer without a stream has already failed the check above; returning its plain body lets
    // the caller's comparison show the error text.
    if (!w.stream) return w.body;
    std::string all;
    int count = 0;
    while (true) {
      ++count;
      // Each call appends to the text so far. A true value means more is to come; false ends the
      // file, and whatever that last call appended still counts.
      const auto more = w.stream->next(all);
      EXPECT_TRUE(more);
      // The result must be tested before its value: a failed read has no value to look at.
      if (!more || !*more) break;
    }
    if (pieces != nullptr) *pieces = count;
    return all;
  }

  std::string file(const std::string& query) {
    auto w = call(query);
    EXPECT_EQ(w.status, 200) << query << ": " << w.body;
    return drain(w);
  }

  // The language decides the header, the separator, the decimal mark and the form of the date. The
  // other settings are fixed fillers.
  void language(const std::string& lang) {
    ASSERT_TRUE(store->SaveSettings({lang, "/dev/ttyACM0", "", "", 100, 160, ""}));
  }

  // The fixed values show the rounding to one decimal in every row: helium 20.94 is written as
  // 20.9 and pressure 1013.25 as 1013.3.
  void save(std::int64_t timestamp, std::string blender, std::string customer, float temperature = 21.5f) {
    storage::Measurement m;
    m.Timestamp = timestamp;
    m.Oxygen = 32.0f;
    m.Helium = 20.94f;
    m.Temperature = temperature;
    m.Pressure = 1013.25f;
    m.TankPressure = 232;
    m.Mod = 28;
    m.Blender = std::move(blender);
    m.Customer = std::move(customer);
    ASSERT_TRUE(test::addEntry(*store, m));
  }

  static int lines(const std::string& text) {
    int n = 0;
    // Counts row ends, not line feeds, so a bare "\n" inside a quoted field does not add a line.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
    return n;
  }

  // As members, the zone and the log capture are in place before SetUp runs and last until the
  // test object is destroyed.
  test::LocalZone zone{test::LocalZone::berlin};
  test::LogCapture logs;
};

TEST_F(ExportTest, EnglishFileBytes) {
  language("en");
  save(may_first, "Anna", "Müller, Hans");
  save(may_first + 60, "=SUM(A1)", "Say \"hi\"", -0.04f);
  save(may_first + 120, "-5", "@home");
  save(may_first + 180, "+49 123", "\tTab");
  save(may_first + 240, "Line\nbreak", "\rReturn");
  auto w = call("");
  EXPECT_EQ(*w.header("Content-Type"), "text/csv; charset=utf-8");
  // The four empty fields before the last 0 are cylinder, findings, signed and diver, as these
  // fills have no cylinder and no signature.
  EXPECT_EQ(drain(w), std::string(bom) + english_header +
                          "1,2024-05-01,14:34:56,32.0,20.9,232,28,Anna,\"Müller, Hans\",21.5,1013.3,,,,,0\r\n"
                          "2,2024-05-01,14:35:56,32.0,20.9,232,28,'=SUM(A1),\"Say \"\"hi\"\"\",0.0,1013.3,,,,,0\r\n"
                          "3,2024-05-01,14:36:56,32.0,20.9,232,28,'-5,'@home,21.5,1013.3,,,,,0\r\n"
                          "4,2024-05-01,14:37:56,32.0,20.9,232,28,'+49 123,'\tTab,21.5,1013.3,,,,,0\r\n"
                          "5,2024-05-01,14:38:56,32.0,20.9,232,28,\"Line\nbreak\",\"'\rReturn\",21.5,1013.3,,,,,0\r\n");
}

// Quoting follows the separator in use: "Müller; Hans" needs quotes here, while "a,b" does not. A
// negative number gets no apostrophe, and the half in -12.25 rounds away from zero to -12,3.
TEST_F(ExportTest, GermanFileBytes) {
  language("de");
  save(may_first, "Anna", "Müller; Hans");
  save(may_first + 1, "Bert", "a,b", -12.25f);
  EXPECT_EQ(file(""), std::string(bom) + german_header +
                          "1;01.05.2024;14:34:56;32,0;20,9;232;28;Anna;\"Müller; Hans\";21,5;1013,3;;;;;0\r\n"
                          "2;01.05.2024;14:34:57;32,0;20,9;232;28;Bert;a,b;-12,3;1013,3;;;;;0\r\n");
}

TEST_F(ExportTest, ALinkedFillEndsWithItsCylinderAndTheFindingsInWords) {
  language("de");
  cylinders::Cylinder c;
  c.Serial = "DE-4711";
  c.Capacity = 12;
  c.WorkingPressure = 232;
  c.Material = "steel";
  c.HydroDue = std::chrono::year(2024) / 3;
  c.InspectionDue = std::chrono::year(2026) / 1;

  storage::Measurement m;
  m.Timestamp = may_first;
  m.Oxygen = 50.0f;
  m.Pressure = 1013.25f;
  m.TankPressure = 200;
  m.Mod = 21;
  m.Blender = "Anna";
  m.Customer = "Bert";
  // Cylinder and fill are written in one transaction, which stays because the callback ends with
  // commit. The checks inside are EXPECT, since ASSERT returns without a value and cannot be used
  // in a callback that returns one.
  ASSERT_TRUE(store->database().Write([&](storage::Writes& writes) -> base::Result<storage::Ending> {
    auto id = writes.addCylinder(c, may_first);
    EXPECT_TRUE(id);
    // The findings are given here, not worked out by the test. The one with a month is written
    // with it, as 03/2024; the one with an empty month is written as words alone.
    const storage::CylinderLink link{
        .CylinderId = id.value_or(0),
        .Serial = c.Serial,
        .Owner = c.Owner,
        .WorkingPressure = c.WorkingPressure,
        .Findings = {{cylinders::Code::hydro_overdue, std::chrono::year(2024) / 3},
                     {cylinders::Code::oxygen_service, {}}}};
    EXPECT_TRUE(writes.addFill(m, link));
    return storage::Ending::commit;
  }));
  EXPECT_EQ(file(""), std::string(bom) + german_header +
                          "1;01.05.2024;14:34:56;50,0;0,0;200;21;Anna;Bert;0,0;1013,3;DE-4711;"
                          "Hydro fällig seit 03/2024 | nicht für Sauerstoff gereinigt;;;0\r\n");
}

TEST_F(ExportTest, DaysAreLocalAndBothInclusive) {
  language("en");
  // Midnight in Berlin is 22:00 UTC in summer, 23:00 in winter.
  save(1714514399, "before", "x");  // 2024-04-30 23:59:59 local
  save(1714514400, "first", "x");   // 2024-05-01 00:00:00 local
  save(1714687199, "last", "x");    // 2024-05-02 23:59:59 local
  save(1714687200, "after", "x");   // 2024-05-03 00:00:00 local
  save(1711839600, "march", "x");   // 2024-03-31 00:00:00 local, the night the clocks go forward
  save(1711922399, "march", "x");   // 2024-03-31 23:59:59 local, a day of 23 hours
  // Cuts the blender out of each row: after the header, the text behind the seventh comma up to
  // the next one. This works because none of the names here need quotes, and every row ends with
  // "\r\n", so the search for a row's end finds one.
  const auto names = [&](const std::string& query) {
    const auto text = file(query);
    std::vector<std::string> out;
    for (std::size_t at = text.find("\r\n") + 2; at < text.size(); at = text.find("\r\n", at) + 2) {
      const auto fields = text.substr(at, text.find("\r\n", at) - at);
      std::size_t comma = 0;
      for (int i = 0; i < 7; ++i) comma = fields.find(',', comma) + 1;
      out.push_back(fields.substr(comma, fields.find(',', comma) - comma));
    }
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names("from=2024-05-01&to=2024-05-02"), (Names{"first", "last"}));
  EXPECT_EQ(names("from=2024-05-01&to=2024-05-01"), (Names{"first"}));
  // The March entries were saved last but come first, because rows are ordered by time.
  EXPECT_EQ(names("to=2024-04-30"), (Names{"march", "march", "before"}));
  EXPECT_EQ(names("from=2024-05-03"), (Names{"after"}));
  // This day has 82800 seconds instead of 86400, so its end has to come from the next local
  // midnight, not from adding 24 hours.
  EXPECT_EQ(names("from=2024-03-31&to=2024-03-31"), (Names{"march", "march"}));
  // Empty days set no limit, just as if they were left out.
  EXPECT_EQ(names("from=&to=&q=fir"), (Names{"first"}));
  // "after" and "march" contain an "a" too, but their days rule them out: the search and the
  // period must both match.
  EXPECT_EQ(names("from=2024-05-01&to=2024-05-02&q=a"), (Names{"last"}));
}

TEST_F(ExportTest, BadQueriesAndMethods) {
  const struct {
    std::string query;
    std::string code;
    std::string field;  // the day that is none
  } cases[] = {
      {"from=2024-02-30", "not_a_day", "from"},  {"to=2023-02-29", "not_a_day", "to"},
      {"from=2024-13-01", "not_a_day", "from"},  {"from=2024-00-10", "not_a_day", "from"},
      {"from=2024-1-01", "not_a_day", "from"},   {"from=24-01-01", "not_a_day", "from"},
      {"from=2024-01-011", "not_a_day", "from"}, {"from=2024/01/01", "not_a_day", "from"},
      {"from=0000-01-01", "not_a_day", "from"},  {"from=%202024-01-01", "not_a_day", "from"},
      {"to=2024-01-+1", "not_a_day", "to"},      {"to=today", "not_a_day", "to"},
      {"from=2024-01-02&to=2024-01-01", "from_after_to", ""},
      {"from=2025-01-01&to=2024-12-31", "from_after_to", ""},
      // A bad date is named before the order is looked at.
      {"from=2024-05-01&to=2024-04-31", "not_a_day", "to"},
  };
  for (const auto& c : cases) {
    const auto w = call(c.query);
    EXPECT_EQ(w.status, 400) << c.query;
    const auto answer = boost::json::parse(w.body).as_object();
    const auto text = [&](const char* key) { return std::string(answer.at(key).as_string()); };
    EXPECT_EQ(text("status"), "error") << c.query;
    EXPECT_EQ(text("error"), c.field.empty() ? "from must not be after to" : "invalid date") << c.query;
    EXPECT_EQ(text("code"), c.code) << c.query;
    if (!c.field.empty()) {
      EXPECT_EQ(text("field"), c.field) << c.query;
    }
    // A refused query must not start a file.
    EXPECT_FALSE(w.stream) << c.query;
  }
  // Leap days are accepted, also in 1600, which is divisible by 400 and lies long before the first
  // Unix timestamp.
  EXPECT_EQ(call("from=2024-02-29&to=2024-02-29").status, 200);
  EXPECT_EQ(call("from=1600-02-29").status, 200);
  for (const char* method : {"POST", "PUT", "DELETE", "HEAD", "get"}) {
    const auto w = call("", method);
    EXPECT_EQ(w.status, 405) << method;
    EXPECT_TRUE(w.body.empty()) << method;
    EXPECT_FALSE(w.stream) << method;
  }
}

TEST_F(ExportTest, FileNameNamesTheRange) {
  // Returns a copy of the header, as the response it belongs to is gone after this line.
  const auto name = [&](const std::string& query) { return *call(query).header("Content-Disposition"); };
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Ten characters for the date and one for the closing zero.
  char today[11];
  std::strftime(today, sizeof today, "%Y-%m-%d", &local);
  // A missing first day is written as "start", a missing last day as today's local date.
  EXPECT_EQ(name("from=2024-01-01&to=2024-03-31"), "attachment; filename=\"fillbook_2024-01-01_2024-03-31.csv\"");
  EXPECT_EQ(name("to=2024-03-31"), "attachment; filename=\"fillbook_start_2024-03-31.csv\"");
  EXPECT_EQ(name("from=2024-01-01"), std::string("attachment; filename=\"fillbook_2024-01-01_") + today + ".csv\"");
  EXPECT_EQ(name(""), std::string("attachment; filename=\"fillbook_start_") + today + ".csv\"");
}

TEST_F(ExportTest, ALongLogComesInPiecesOldestFirst) {
  language("en");
  // The 1300 entries share seven timestamps, 14:34:50 to 14:34:56 local, so most neighbouring rows
  // have equal times and the second sort key is tested as well.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) "
      "INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, blender, "
      "customer) SELECT 1714566896 - (i % 7), 21, 0, 20, 1013, 200, 56, 'B' || i, 'C' || i FROM n");
  auto w = call("");
  int pieces = 0;
  const auto text = drain(w, &pieces);
  // One line for the header and one for each entry, so nothing is lost or doubled where two pieces
  // meet.
  EXPECT_EQ(lines(text), 1301);
  EXPECT_GE(pieces, 3);
  // Oldest first, equal times by id.
  std::int64_t last_time = 0;
  std::int64_t last_id = 0;
  std::tm local{};
  for (std::size_t at = text.find("\r\n") + 2; at < text.size(); at = text.find("\r\n", at) + 2) {
    const auto id = std::stoll(text.substr(at));
    // From the first comma, 12 characters on: the comma itself, ten for the date and one more
    // comma. The eight after that are the time.
    const auto time = text.substr(at + text.substr(at).find(',') + 12, 8);
    ASSERT_TRUE(::strptime(time.c_str(), "%H:%M:%S", &local) != nullptr);
    const std::int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // Seconds of the day are enough to compare, because all entries fall on the same local day.
    EXPECT_TRUE(seconds > last_time || (seconds == last_time && id > last_id)) << text.substr(at, 40);
    last_time = seconds;
    last_id = id;
  }
  EXPECT_EQ(lines(file("q=B13")), 1 + 12);  // B13, B130 to B139, B1300
}

TEST_F(ExportTest, AFailingDatabaseGetsAnErrorAnswer) {
  // Without the table the first read fails before any of the file is sent, so the answer can still
  // be a 500. The cause goes to the log, while the client gets the fixed words.
  sql("DROP TABLE measurements");
  const auto w = call("");
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(w.body, "{\"status\":\"error\",\"error\":\"export failed\"}\n");
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_EQ(logs.lines()[0], "export failed: no such table: measurements");
}

}  // namespace
}  // namespace tankwright::web::mexport
