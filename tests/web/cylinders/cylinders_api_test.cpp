/*
 * Drives the cylinder register's handler through its requests for adding, changing, listing,
 * checking a fill and setting the rules. Most tests start from validCylinder, alter some keys and
 * compare the status and the exact body, so key order, number format and the final newline are
 * tested too. The fixture's call makes a new handler for each request on the same store; the test
 * of the kept page holds on to one handler instead. Ids are expected to count up from 1 as
 * cylinders are added.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "base/calendar.hpp"
#include "cylinders_api_fixture.hpp"

namespace tankwright::web::cylinders {
namespace {

TEST_F(CylindersApiTest, AddedCylinderAnswersWithItsFieldsInOrderAndItsPlace) {
  // The input differs from what is stored: the outer spaces go while the inner one stays, 11.96
  // becomes 12 and the German "Stahl" becomes "steel".
  auto body = validCylinder("  DE 4711 ");
  body["capacity"] = 11.96;
  body["material"] = "Stahl";
  body["oxygenCleanSince"] = "2026-02-01";
  const auto w = post(body);
  ASSERT_EQ(w.status, 201) << w.body;
  EXPECT_EQ(*w.header("Location"), "/api/cylinders?id=1");
  auto json = boost::json::parse(w.body).as_object();
  // The time comes from the clock during the request, so it is read from the answer and put into
  // the expected text. A new cylinder has the same value for created and changed.
  const auto created = json.at("created").as_int64();
  EXPECT_EQ(json.at("changed").as_int64(), created);
  // Compared as text, since comparing parsed JSON would hide the order of the keys and the way
  // numbers are written.
  EXPECT_EQ(w.body, "{\"id\":\"1\",\"serial\":\"DE 4711\",\"owner\":\"Anna Muster\",\"capacity\":12,"
                    "\"workingPressure\":232,\"material\":\"steel\",\"hydroDue\":\"2029-05\",\"inspectionDue\":"
                    "\"2027-11\",\"oxygenCleanSince\":\"2026-02-01\",\"notes\":\"\",\"retired\":false,\"created\":" +
                        std::to_string(created) + ",\"changed\":" + std::to_string(created) + ",\"findings\":[]}\n");
  // Reading by id must give, byte for byte, what the POST answered.
  EXPECT_EQ(call("GET", "/api/cylinders", "id=1").body, w.body);
}

TEST_F(CylindersApiTest, EveryFieldIsCheckedInOrder) {
  // One key to replace in a valid body and the refusal it must cause. The reason is raw JSON that
  // errorBody appends after the message, so it has to match in order and spacing.
  struct Case {
    const char* key;
    boost::json::value value;
    const char* message;
    const char* reason;
  };
  // The limits are tried from just outside, such as 41 characters of 40, 50.1 of 50 and 351 of
  // 350. A value of the wrong JSON type, such as "232" for a number or 1 for a flag, is refused as
  // invalid json without naming the field.
  const Case cases[] = {
      {"serial", "   ", "serial must not be empty", R"("code":"required","field":"serial")"},
      {"serial", boost::json::string(41, 'x'), "serial must not exceed 40 characters",
       R"("code":"too_long","field":"serial","max":40)"},
      {"owner", boost::json::string(41, 'x'), "owner must not exceed 40 characters",
       R"("code":"too_long","field":"owner","max":40)"},
      {"capacity", 0.04, "capacity must be between 0.1 and 50",
       R"("code":"out_of_range","field":"capacity","min":0.1,"max":50)"},
      {"capacity", 50.1, "capacity must be between 0.1 and 50",
       R"("code":"out_of_range","field":"capacity","min":0.1,"max":50)"},
      {"workingPressure", 0, "working pressure must be between 1 and 350",
       R"("code":"out_of_range","field":"workingPressure","min":1,"max":350)"},
      {"workingPressure", 351, "working pressure must be between 1 and 350",
       R"("code":"out_of_range","field":"workingPressure","min":1,"max":350)"},
      {"material", "wood", "material must be steel, aluminium or composite",
       R"("code":"not_a_material","field":"material","value":"wood")"},
      {"hydroDue", "05/2029", "hydro due must be a month YYYY-MM",
       R"("code":"not_a_month","field":"hydroDue","value":"05/2029")"},
      {"hydroDue", "2029-13", "hydro due must be a month YYYY-MM",
       R"("code":"not_a_month","field":"hydroDue","value":"2029-13")"},
      {"inspectionDue", "", "inspection due must be a month YYYY-MM",
       R"("code":"not_a_month","field":"inspectionDue","value":"")"},
      {"oxygenCleanSince", "2026-02-30", "oxygen clean since must be a day YYYY-MM-DD",
       R"("code":"not_a_day","field":"oxygenCleanSince","value":"2026-02-30")"},
      {"notes", boost::json::string(201, 'x'), "notes must not exceed 200 characters",
       R"("code":"too_long","field":"notes","max":200)"},
      {"workingPressure", "232", "invalid json", R"("code":"invalid_json")"},
      {"retired", 1, "invalid json", R"("code":"invalid_json")"},
  };
  for (const auto& c : cases) {
    // A fresh valid body in each round leaves one wrong key, so the refusal can come from that key
    // alone.
    auto body = validCylinder();
    body[c.key] = c.value;
    const auto w = post(body);
    EXPECT_EQ(w.status, 400) << c.key;
    EXPECT_EQ(w.body, errorBody(c.message, c.reason)) << c.key;
  }
  // Characters, not bytes: forty umlauts are forty.
  auto umlauts = validCylinder();
  std::string owner;
  // Each ü takes two bytes in UTF-8, so the name has 80 bytes and a limit of 40 bytes would refuse
  // it.
  for (int i = 0; i < 40; ++i) owner += "ü";
  umlauts["owner"] = owner;
  EXPECT_EQ(post(umlauts).status, 201);
  // The total of 1 is the cylinder with the umlauts: none of the refused bodies left a row behind.
  EXPECT_EQ(boost::json::parse(call("GET", "/api/cylinders").body).at("total"), 1);
}

TEST_F(CylindersApiTest, TextThatCannotCorruptAndDatesThatCanBeTrue) {
  using namespace std::chrono;
  // Refusals keep a margin of a day and a month, should the day turn while
  // the test runs; the exact edges are the pure function's tests.
  const auto today = base::localDay(std::time(nullptr));
  // A year and month without a day, so adding ten years or two months cannot land on a day that
  // does not exist.
  const auto thisMonth = today.year() / today.month();
  // The invisible characters in the first serial count as blank, so nothing remains of it. The
  // bytes \xC2\x85 are U+0085, a control character outside ASCII, which a check of single bytes
  // below 32 would miss. A line break in the notes is allowed.
  const struct {
    const char* key;
    // A std::string with a given length, because "ZR\0" "4711" has a NUL inside: two letters, the
    // NUL and four digits make 7. The literal is split there since \047 would otherwise be read as
    // one octal escape.
    std::string value;
    const char* message;  // empty: taken
    const char* reason = "";
  } cases[] = {
      {"serial", "\u200B\u00A0\uFEFF", "serial must not be empty", R"("code":"required","field":"serial")"},
      {"serial", std::string("ZR\0" "4711", 7), "serial contains a control character",
       R"("code":"control_character","field":"serial")"},
      {"owner", "Anna\x1b" "[2J", "owner contains a control character", R"("code":"control_character","field":"owner")"},
      {"owner", "Anna\uFFFF", "owner contains a control character", R"("code":"control_character","field":"owner")"},
      {"notes", "Ventil\xC2\x85", "notes contains a control character", R"("code":"control_character","field":"notes")"},
      {"notes", "Ventil neu\r\ngeprüft", ""},
      {"hydroDue", "0099-05", "hydro due must not be before 1900", R"("code":"too_early","field":"hydroDue","min":1900)"},
      {"inspectionDue", base::formatMonth(thisMonth + years(10) + months(2)),
       "inspection due must not be more than ten years ahead", R"("code":"too_far_ahead","field":"inspectionDue","years":10)"},
      {"hydroDue", base::formatMonth(thisMonth + years(10)), ""},
      {"oxygenCleanSince", base::formatDay(year_month_day(sys_days(today) + days(2))),
       "oxygen clean since must not be after today", R"("code":"after_today","field":"oxygenCleanSince")"},
      {"oxygenCleanSince", "1899-12-31", "oxygen clean since must not be before 1900",
       R"("code":"too_early","field":"oxygenCleanSince","min":1900)"},
  };
  // Accepted rows stay in the store, so each round needs a serial of its own or it would be
  // refused as taken.
  int serial = 0;
  for (const auto& c : cases) {
    auto body = validCylinder("T-" + std::to_string(++serial));
    body[c.key] = c.value;
    const auto w = post(body);
    if (*c.message) {
      EXPECT_EQ(w.status, 400) << c.key << " " << c.value;
      EXPECT_EQ(w.body, errorBody(c.message, c.reason)) << c.key << " " << c.value;
    } else {
      EXPECT_EQ(w.status, 201) << c.key << " " << c.value << ": " << w.body;
    }
  }

  // The same rules for a change, and the serial kept as tidied.
  const auto id = add(validCylinder("\u00A0ZR-4711\u200B "));
  // The no-break space in front and the zero-width and plain spaces behind are all trimmed.
  EXPECT_EQ(boost::json::parse(call("GET", "/api/cylinders", "id=" + id).body).at("serial"), "ZR-4711");
  auto change = validCylinder("ZR-4711");
  // PUT takes the id from the body, while GET takes it from the query.
  change["id"] = id;
  change["owner"] = "Anna\a";
  EXPECT_EQ(call("PUT", "/api/cylinders", {}, boost::json::serialize(change)).body,
            errorBody("owner contains a control character", R"("code":"control_character","field":"owner")"));
}

TEST_F(CylindersApiTest, ChangesKeepTheSerialUniqueAndAnswerForUnknownIds) {
  const auto id = add(validCylinder("A-1"));
  add(validCylinder("B-2"));
  // Serials are compared without regard to case, and the refusal quotes the stored spelling: "a-1"
  // runs into "A-1".
  EXPECT_EQ(post(validCylinder("a-1")).status, 409);
  EXPECT_EQ(post(validCylinder("a-1")).body,
            errorBody("a cylinder with this serial number exists: A-1", R"("code":"serial_taken","serial":"A-1")"));

  // Moving the first cylinder to the second one's serial is a clash. Sending its own serial back,
  // as the next change does, is not, so the search for duplicates has to leave out the cylinder
  // being changed.
  auto change = validCylinder("b-2");
  change["id"] = id;
  auto w = call("PUT", "/api/cylinders", {}, boost::json::serialize(change));
  EXPECT_EQ(w.status, 409);
  change["serial"] = "A-1";
  change["retired"] = true;
  w = call("PUT", "/api/cylinders", {}, boost::json::serialize(change));
  ASSERT_EQ(w.status, 200) << w.body;
  const auto json = boost::json::parse(w.body);
  EXPECT_EQ(json.at("retired"), true);
  // A retired cylinder can still be read and changed; being retired shows as a finding that stops
  // a fill.
  EXPECT_EQ(json.at("findings").at(0).at("code"), "retired");
  EXPECT_EQ(json.at("findings").at(0).at("severity"), "stop");

  // Three cases are told apart: an id that no cylinder has is not found, a missing one is
  // required, and one that is not a number, as in the GET below, is invalid.
  change["id"] = "99";
  EXPECT_EQ(call("PUT", "/api/cylinders", {}, boost::json::serialize(change)).body,
            errorBody("cylinder not found", R"("code":"cylinder_not_found")"));
  change.erase("id");
  EXPECT_EQ(call("PUT", "/api/cylinders", {}, boost::json::serialize(change)).body,
            errorBody("id required for update", R"("code":"required","field":"id")"));
  w = call("GET", "/api/cylinders", "id=99");
  EXPECT_EQ(w.status, 404);
  EXPECT_EQ(w.body, errorBody("cylinder not found", R"("code":"cylinder_not_found")"));
  w = call("GET", "/api/cylinders", "id=abc");
  EXPECT_EQ(w.status, 400);
  EXPECT_EQ(w.body, errorBody("id must be an id", R"("code":"invalid_id","field":"id")"));
  // These paths exist but do not take the method, hence 405 and not 404.
  for (const auto* method : {"DELETE", "PATCH"}) EXPECT_EQ(call(method, "/api/cylinders").status, 405);
  EXPECT_EQ(call("POST", "/api/cylinders/check").status, 405);
  EXPECT_EQ(call("POST", "/api/cylinders/rules").status, 405);
  EXPECT_EQ(call("GET", "/api/cylinders/import").status, 405);
}

TEST_F(CylindersApiTest, ListSearchesSerialAndOwnerWithTodaysFindings) {
  auto overdue = validCylinder("OLD-1");
  // This month lies in the past for good, so the finding does not depend on the day the test runs.
  overdue["inspectionDue"] = "2020-01";
  overdue["owner"] = "Bert";
  add(overdue);
  add(validCylinder("NEW-2"));
  // "bert" finds the owner "Bert" despite the case, and NEW-2, owned by Anna Muster, drops out,
  // which leaves a total of 1.
  auto w = call("GET", "/api/cylinders", "q=bert&limit=1");
  ASSERT_EQ(w.status, 200);
  const auto json = boost::json::parse(w.body);
  EXPECT_EQ(json.at("total"), 1);
  EXPECT_EQ(json.at("items").at(0).at("serial"), "OLD-1");
  EXPECT_EQ(boost::json::serialize(json.at("items").at(0).at("findings")),
            R"([{"code":"inspection_overdue","severity":"stop","due":"2020-01"}])");
  // Taken literally, a limit of 0 would give no items; two items show that the default stepped in.
  w = call("GET", "/api/cylinders", "limit=0&offset=-3");  // read as the log reads them: the defaults
  EXPECT_EQ(boost::json::parse(w.body).at("items").as_array().size(), 2u);
}

TEST_F(CylindersApiTest, AKeptPageIsServedOnlyWhileNothingChanged) {
  const auto handler = NewHandler(*store);  // one handler, as the server keeps one
  // Asks the same handler the same query each time, so that a kept page can be served again. The
  // fixture's call would start with a new handler and miss the point.
  const auto page = [&] {
    const request::Request r{.method = "GET", .path = "/api/cylinders", .raw_query = "limit=5", .headers = {},
                             .body = {}, .address = {}};
    return boost::json::parse(handler.HandleCylinders(r).body).at("total").as_int64();
  };
  add(validCylinder("A-1"));
  // Asked twice with no write in between, so the second answer may come from the kept page and
  // must agree with the first.
  EXPECT_EQ(page(), 1);
  EXPECT_EQ(page(), 1);
  // add goes through a handler of its own, so the one under test has to notice a write it did not
  // make itself.
  add(validCylinder("B-2"));  // a write of the program's own
  EXPECT_EQ(page(), 2);
  // Plain SQL goes past the handlers altogether. The UPDATE leaves the total at 2 and the INSERT
  // raises it to 3, so a page kept from before would show in the count.
  sql("UPDATE cylinders SET serial = 'C-3' WHERE serial = 'B-2'");  // and one of another program
  sql("INSERT INTO cylinders (serial, owner, capacity, working_pressure, material, hydro_due, inspection_due, "
      "oxygen_clean_since, notes, retired, created, changed) VALUES ('D-4', '', 12, 232, 'steel', '2029-01', "
      "'2029-01', '', '', 0, 1, 1)");
  EXPECT_EQ(page(), 3);
}

TEST_F(CylindersApiTest, CheckOfAFillNow) {
  const auto id = add(validCylinder());
  // Fifty percent is above the default threshold of 40 and the cylinder has no oxygenCleanSince;
  // 240 bar is above its 232. The answer is still 200, because the check reports findings and
  // leaves the decision to the caller.
  auto w = call("GET", "/api/cylinders/check", "id=" + id + "&oxygen=50&tankPressure=240");
  ASSERT_EQ(w.status, 200) << w.body;
  EXPECT_EQ(w.body, R"({"findings":[{"code":"oxygen_service","severity":"stop"},)"
                    R"({"code":"over_working_pressure","severity":"stop"}]})"
                    "\n");
  // Exactly 40 percent and exactly 232 bar give no finding: both limits must be exceeded, not just
  // reached.
  EXPECT_EQ(call("GET", "/api/cylinders/check", "id=" + id + "&oxygen=40.0&tankPressure=232").body,
            "{\"findings\":[]}\n");
  // Each query has one fault. A missing number is answered like an empty one, with "value":"".
  // "nan" has its own row because common number parsers accept it, and 200.5 is a number but not a
  // whole one.
  const struct {
    std::string query;
    const char* message;
    const char* reason;
  } refusals[] = {
      {"oxygen=32&tankPressure=200", "id must be an id", R"("code":"invalid_id","field":"id")"},
      {"id=" + id + "&tankPressure=200", "oxygen must be a number",
       R"("code":"not_a_number","field":"oxygen","value":"")"},
      {"id=" + id + "&oxygen=3x&tankPressure=200", "oxygen must be a number",
       R"("code":"not_a_number","field":"oxygen","value":"3x")"},
      {"id=" + id + "&oxygen=nan&tankPressure=200", "oxygen must be a number",
       R"("code":"not_a_number","field":"oxygen","value":"nan")"},
      {"id=" + id + "&oxygen=32", "tank pressure must be a whole number",
       R"("code":"not_a_whole_number","field":"tankPressure","value":"")"},
      {"id=" + id + "&oxygen=32&tankPressure=200.5", "tank pressure must be a whole number",
       R"("code":"not_a_whole_number","field":"tankPressure","value":"200.5")"},
  };
  for (const auto& c : refusals) {
    w = call("GET", "/api/cylinders/check", c.query);
    EXPECT_EQ(w.status, 400) << c.query;
    EXPECT_EQ(w.body, errorBody(c.message, c.reason)) << c.query;
  }
  // 77 is a well-formed id without a cylinder, so the answer is 404 and not 400.
  EXPECT_EQ(call("GET", "/api/cylinders/check", "id=77&oxygen=32&tankPressure=200").status, 404);
}

TEST_F(CylindersApiTest, RulesWithTheirRanges) {
  // The rules of a fresh database. The fill check above rests on the oxygen threshold of 40 given
  // here.
  EXPECT_EQ(call("GET", "/api/cylinders/rules").body,
            R"({"hydroMonths":60,"inspectionMonths":30,"oxygenCleanMonths":12,"oxygenThreshold":40,"dueSoonDays":30})"
            "\n");
  // Takes values at the edge of their ranges, 120 at the top and 0 at the bottom, which must be
  // accepted. 23.54 comes back as 23.5, rounded to a tenth.
  const std::string rules = R"({"hydroMonths":120,"inspectionMonths":12,"oxygenCleanMonths":0,"oxygenThreshold":23.54,"dueSoonDays":0})";
  auto w = call("PUT", "/api/cylinders/rules", {}, rules);
  ASSERT_EQ(w.status, 200) << w.body;
  EXPECT_EQ(w.body, R"({"hydroMonths":120,"inspectionMonths":12,"oxygenCleanMonths":0,"oxygenThreshold":23.5,"dueSoonDays":0})"
                    "\n");
  EXPECT_EQ(call("GET", "/api/cylinders/rules").body, w.body);
  // Each body has one fault. The first leaves out hydroMonths, which is answered as out of range
  // and not as missing; 121, 61, 20.9 and 366 lie just past their limits. "[1]" is valid JSON but
  // not an object.
  const std::pair<std::string, std::string> refusals[] = {
      {R"({"inspectionMonths":30,"oxygenCleanMonths":12,"oxygenThreshold":40,"dueSoonDays":30})",
       errorBody("hydro months must be between 1 and 120",
                 R"("code":"out_of_range","field":"hydroMonths","min":1,"max":120)")},
      {R"({"hydroMonths":60,"inspectionMonths":121,"oxygenCleanMonths":12,"oxygenThreshold":40,"dueSoonDays":30})",
       errorBody("inspection months must be between 1 and 120",
                 R"("code":"out_of_range","field":"inspectionMonths","min":1,"max":120)")},
      {R"({"hydroMonths":60,"inspectionMonths":30,"oxygenCleanMonths":61,"oxygenThreshold":40,"dueSoonDays":30})",
       errorBody("oxygen clean months must be between 0 and 60",
                 R"("code":"out_of_range","field":"oxygenCleanMonths","min":0,"max":60)")},
      {R"({"hydroMonths":60,"inspectionMonths":30,"oxygenCleanMonths":12,"oxygenThreshold":20.9,"dueSoonDays":30})",
       errorBody("oxygen threshold must be between 21 and 100",
                 R"("code":"out_of_range","field":"oxygenThreshold","min":21,"max":100)")},
      {R"({"hydroMonths":60,"inspectionMonths":30,"oxygenCleanMonths":12,"oxygenThreshold":40,"dueSoonDays":366})",
       errorBody("due soon days must be between 0 and 365",
                 R"("code":"out_of_range","field":"dueSoonDays","min":0,"max":365)")},
      {"[1]", errorBody("invalid json", R"("code":"invalid_json")")},
  };
  for (const auto& [body, answer] : refusals) {
    EXPECT_EQ(call("PUT", "/api/cylinders/rules", {}, body).body, answer) << body;
  }
  // w still holds the answer to the accepted PUT, so this shows that no refused body changed a
  // rule, not even in part.
  EXPECT_EQ(call("GET", "/api/cylinders/rules").body, w.body);
}

}  // namespace
}  // namespace tankwright::web::cylinders
