/*
 * Tests the link between a logged fill and a registered cylinder, using two handlers on one store:
 * the register adds the cylinders, the measurements endpoint takes the fills. The results are
 * checked in the fill_cylinders table, where findings are kept as short text, and in the JSON of
 * the list. Findings that say stop do not keep a fill from being stored, but an unknown or retired
 * cylinder does. A correction by PUT can set or change the link later.
 */
#include <ctime>

#include <gtest/gtest.h>

#include "cylinders_api_fixture.hpp"
#include "web/measurements/handler.hpp"

namespace tankwright::web::cylinders {
namespace {

// Fills that name a cylinder, through the log's own endpoint.
class FillsApiTest : public CylindersApiTest {
 protected:
  // Uses the store that the register writes to, so a cylinder added by add can be named in a fill
  // at once.
  response::Response log(std::string method, std::string body, std::string query = {}) const {
    const request::Request r{.method = std::move(method), .path = "/api/measurements", .raw_query = std::move(query),
                             .headers = {}, .body = std::move(body), .address = "192.0.2.7"};
    return measurements::NewHandler(*store).HandleMeasurements(r);
  }
  // A fill now of oxygen percent to pressure bar, into cylinderId (none when empty).
  static std::string fill(std::string oxygen, int pressure, std::string cylinderId, std::string customer = "Bert",
                          std::int64_t secondsAgo = 0) {
    // secondsAgo lets a test place one fill before another. Oxygen is passed as text, so it enters
    // the JSON exactly as written.
    std::string body = "{\"timestamp\":" + std::to_string(std::time(nullptr) - secondsAgo) + ",\"helium\":0,\"oxygen\":" + oxygen +
                       ",\"temperature\":20,\"pressure\":1013,\"tankPressure\":" + std::to_string(pressure) +
                       ",\"mod\":21,\"blender\":\"Anna\",\"customer\":\"" + customer + "\"";
    // Without an id the key is left out altogether, not sent as an empty string.
    if (!cylinderId.empty()) body += ",\"cylinderId\":\"" + cylinderId + "\"";
    return body + "}";
  }
  std::string count(const std::string& table) { return query("SELECT COUNT(*) FROM " + table); }
};

TEST_F(FillsApiTest, AFillIsStoredWithItsFindingsEvenWhenTheyStopIt) {
  auto overdue = validCylinder();
  overdue["inspectionDue"] = "2020-01";
  const auto id = add(overdue);
  // One minute older than the next fill, so the list order does not hang on two equal timestamps:
  // the newer fill, Carl's, comes first.
  EXPECT_EQ(log("POST", fill("32", 200, "", "Bert", 60)).status, 201);
  auto w = log("POST", fill("50", 200, id, "Carl"));
  ASSERT_EQ(w.status, 201) << w.body;
  EXPECT_EQ(w.body, "{\"status\":\"ok\"}\n");
  // Findings are stored as codes parted by a space, with a due month after "@". The measurement is
  // number 2 because the fill without a cylinder came first.
  EXPECT_EQ(query("SELECT findings FROM fill_cylinders WHERE measurement_id = 2"),
            "inspection_overdue@2020-01 oxygen_service");

  // Without "with" the list answers as ever: ten keys an item.
  const auto plain = boost::json::parse(log("GET", {}).body);
  // This covers the fill with a cylinder as well: its link must not add a key for a client that
  // did not ask for it.
  for (const auto& item : plain.at("items").as_array()) EXPECT_EQ(item.as_object().size(), 10u);
  const auto with = boost::json::parse(log("GET", {}, "with=print,cylinder").body);
  const auto& items = with.at("items").as_array();
  ASSERT_EQ(items.size(), 2u);
  // The stored inspection_overdue@2020-01 is turned back into an object with code, severity and
  // due month.
  EXPECT_EQ(boost::json::serialize(items.at(0).at("cylinder")),
            R"({"id":"1","serial":"12345","findings":[{"code":"inspection_overdue","severity":"stop","due":"2020-01"},)"
            R"({"code":"oxygen_service","severity":"stop"}]})");
  // Without a link the key is absent, not null.
  EXPECT_FALSE(items.at(1).as_object().contains("cylinder"));

  const auto fills = boost::json::parse(log("GET", {}, "cylinder=" + id).body);
  EXPECT_EQ(fills.at("total"), 1);
  EXPECT_EQ(fills.at("items").at(0).at("customer"), "Carl");
  EXPECT_EQ(log("GET", {}, "cylinder=x").body,
            errorBody("cylinder must be an id", R"("code":"invalid_id","field":"cylinder")"));
}

TEST_F(FillsApiTest, AnUnknownOrRetiredCylinderStoresNothing) {
  auto retired = validCylinder();
  retired["retired"] = true;
  const auto id = add(retired);
  const auto notFound = errorBody("cylinder not found", R"("code":"cylinder_not_found")");
  // "x", which is no id, is answered like the unknown 99. The first pair spells out its type so
  // that the list's element type can be deduced.
  for (const auto& [cylinderId, answer] :
       {std::pair<std::string, std::string>{"99", notFound},
        {"x", notFound},
        {id, errorBody("cylinder is retired", R"("code":"cylinder_retired")")}}) {
    const auto w = log("POST", fill("32", 200, cylinderId));
    EXPECT_EQ(w.status, 400) << cylinderId;
    EXPECT_EQ(w.body, answer) << cylinderId;
  }
  EXPECT_EQ(count("measurements"), "0");
  // A number in place of the id string refuses the whole body; this endpoint's answer carries no
  // code.
  EXPECT_EQ(log("POST", "{\"cylinderId\":7}").body, errorBody("invalid json"));
}

TEST_F(FillsApiTest, ACorrectionSetsOrChangesTheCylinderOrLeavesIt) {
  const auto first = add(validCylinder("A"));
  auto low = validCylinder("B");
  // The fill has 210 bar, above this cylinder's 200 but below the other's 232, so changing the
  // cylinder must change the findings.
  low["workingPressure"] = 200;
  const auto second = add(low);
  ASSERT_EQ(log("POST", fill("32", 210, "")).status, 201);
  const auto correct = [&](std::string cylinderId, int pressure) {
    std::string body = R"({"id":"1","tankPressure":)" + std::to_string(pressure) +
                       R"(,"mod":21,"blender":"Anna","customer":"Bert")";
    if (!cylinderId.empty()) body += ",\"cylinderId\":\"" + cylinderId + "\"";
    return log("PUT", body + "}");
  };
  ASSERT_EQ(correct(first, 210).status, 200);
  // Nothing after the colon means a link without findings.
  EXPECT_EQ(query("SELECT cylinder_id || ':' || findings FROM fill_cylinders"), first + ":");
  // A change to a cylinder of lower working pressure: the findings for the entry's values.
  ASSERT_EQ(correct(second, 210).status, 200);
  EXPECT_EQ(query("SELECT cylinder_id || ':' || findings FROM fill_cylinders"), second + ":over_working_pressure");
  // No cylinder id: the link stays as it is.
  ASSERT_EQ(correct("", 190).status, 200);
  // 190 bar is below the 200 allowed, yet the finding stays: without a cylinder id the findings
  // are not worked out again.
  EXPECT_EQ(query("SELECT cylinder_id || ':' || findings || ':' || (SELECT tank_pressure FROM measurements) FROM "
                  "fill_cylinders"),
            second + ":over_working_pressure:190");
  EXPECT_EQ(correct("99", 190).body, errorBody("cylinder not found", R"("code":"cylinder_not_found")"));
  // Changing the cylinder replaced the link instead of adding a second one, and the refused 99
  // left it alone.
  EXPECT_EQ(count("fill_cylinders"), "1");
}

}  // namespace
}  // namespace tankwright::web::cylinders
