/*
 * Drives signing, the correction history and the log's list through their handlers on one store.
 * Entries are created and corrected through the fixture's call(), signed through sign() and read
 * back through history(), list() or the store itself. An entry must exist before it can be signed
 * or corrected, and the first one created has id 1, which the helpers assume. The tests cover what
 * a signature freezes, what is refused, and that a correction and its revision are stored together
 * or not at all.
 */
#include <regex>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "api_fixture.hpp"
#include "web/measurements/signoff/handler.hpp"

namespace tankwright::web::measurements {
namespace {

// The sign-off and the trail of corrections, beside the log's own endpoint.
class SignoffTest : public MeasurementsApiTest {
 protected:
  response::Response signoff(const std::string& method, const std::string& path, const std::string& body,
                             const std::string& query = {}) const {
    // The method is passed on as given, so tests can also send ones the endpoint must refuse with
    // 405.
    const request::Request r{.method = method, .path = path, .raw_query = query, .headers = {}, .body = body,
                             .address = "192.0.2.7"};
    const auto handler = signoff::NewHandler(*store);
    // Only the exact history path reaches HandleHistory; any other path goes to the signature
    // handler.
    return path == "/api/measurements/history" ? handler.HandleHistory(r) : handler.HandleSignature(r);
  }
  response::Response sign(const boost::json::object& body) const {
    return signoff("POST", "/api/measurements/signature", boost::json::serialize(body));
  }
  // A request that is accepted as it stands; tests spoil one key at a time. The blanks around the
  // name show that it is trimmed. The second stroke is a single point, allowed because the first
  // one has two.
  static boost::json::object signature(std::string id = "1") {
    return {{"id", id},          {"name", " Anna Muster "}, {"certification", "PADI 1234"},
            {"width", 600},      {"height", 200},
            {"strokes", boost::json::array{boost::json::array{boost::json::array{10, 10}, boost::json::array{590, 190}},
                                           boost::json::array{boost::json::array{300, 100}}}}};
  }
  std::string history(const std::string& id) const {
    return signoff("GET", "/api/measurements/history", {}, "id=" + id).body;
  }
  response::Response correct(const std::string& fields) const {
    // Mod and blender repeat what the entry already holds, so only the fields given by the caller
    // can count as changes. The caller must supply tankPressure and customer, without a trailing
    // comma.
    return call("PUT", R"({"id":"1","mod":33,"blender":"Anna",)" + fields + "}");
  }
};

TEST_F(SignoffTest, ASignatureKeepsItsShapeInTheBoxAndTheValuesTheDiverConfirmed) {
  const auto saved = call("POST", Body().json());
  ASSERT_EQ(saved.status, 201);
  EXPECT_EQ(saved.body, "{\"status\":\"ok\"}\n");
  EXPECT_EQ(*saved.header("Location"), "/api/measurements/history?id=1");  // the page asks the diver to sign it
  auto w = sign(signature());
  ASSERT_EQ(w.status, 201) << w.body;
  const auto answer = boost::json::parse(w.body);
  EXPECT_EQ(answer.at("id"), "1");
  EXPECT_EQ(answer.at("name"), "Anna Muster");
  // The request carries no time, so this one is set by the server.
  EXPECT_GT(answer.at("signedAt").as_int64(), 1700000000);

  w = signoff("GET", "/api/measurements/signature", {}, "id=1");
  ASSERT_EQ(w.status, 200);
  EXPECT_EQ(*w.header("Content-Type"), "image/svg+xml; charset=utf-8");
  EXPECT_NE(w.body.find("<title>Anna Muster, "), std::string::npos);
  std::smatch path;
  // The raw string needs its own delimiter "re", because the pattern itself contains a bracket
  // followed by a quote, which would end a plain one. Halving the sample turns 590,190 into 295,95
  // and 300,100 into 150,50; the dot is drawn as a line of no length.
  ASSERT_TRUE(std::regex_search(w.body, path, std::regex(R"re(<path d="([^"]*)")re")));
  // A 600 x 200 field fits the 300 x 100 box at half its size: two strokes,
  // the first corner to corner, the second a dot in the middle.
  EXPECT_EQ(path[1].str(), "M5 5L295 95M150 50l0 0");

  // A correction afterwards does not change what the diver confirmed.
  ASSERT_EQ(correct(R"("tankPressure":230,"customer":"Bert")").status, 200);
  const auto stored = store->trail().GetSignature("1");
  // Two checks: the read must succeed, and it must have found a signature.
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->Confirmed.TankPressure, 200);
  EXPECT_EQ((*stored)->Confirmed.Oxygen, 21.0f);
  EXPECT_EQ((*stored)->Certification, "PADI 1234");

  // A correction does not open the entry for a second signature.
  w = sign(signature());
  EXPECT_EQ(w.status, 409);
  EXPECT_EQ(w.body, errorBody("measurement is already signed", R"("code":"already_signed")"));
  EXPECT_EQ(sign(signature("99")).body, errorBody("measurement not found", R"("code":"measurement_not_found")"));
  EXPECT_EQ(signoff("GET", "/api/measurements/signature", {}, "id=99").status, 404);
  EXPECT_EQ(signoff("DELETE", "/api/measurements/signature", {}).status, 405);
}

TEST_F(SignoffTest, EveryRefusalSaysWhy) {
  ASSERT_EQ(call("POST", Body().json()).status, 201);
  const auto point = [](double x, double y) { return boost::json::array{x, y}; };
  boost::json::array manyStrokes;
  // 51 strokes of two points are only 102 points, so it is the stroke limit that answers and not
  // the point limit.
  for (int i = 0; i < 51; ++i) manyStrokes.push_back(boost::json::array{point(1, 1), point(2, 2)});
  boost::json::array manyPoints;
  // One stroke with one point too many; the remainder keeps x within the 600 wide field.
  for (int i = 0; i < 5001; ++i) manyPoints.push_back(point(i % 600, 1));
  // The key to replace in the sample, its new value, and the message and machine-readable part
  // expected in the answer.
  struct Case {
    const char* key;
    boost::json::value value;
    const char* message;
    const char* reason;
  };
  // Width and height share a message, and only "field" tells them apart. A wrong type inside a
  // point is a bad point, while a wrong type for the whole of strokes or width is invalid JSON. A
  // name of blanks counts as missing.
  const Case cases[] = {
      {"id", "", "id is required", R"("code":"required","field":"id")"},
      {"name", "  ", "name is required", R"("code":"required","field":"name")"},
      {"name", boost::json::string(41, 'x'), "name must not exceed 40 characters",
       R"("code":"too_long","field":"name","max":40)"},
      {"certification", boost::json::string(41, 'x'), "certification must not exceed 40 characters",
       R"("code":"too_long","field":"certification","max":40)"},
      {"width", 0, "width and height must be positive", R"("code":"out_of_range","field":"width","min":1,"max":10000)"},
      {"height", -5, "width and height must be positive",
       R"("code":"out_of_range","field":"height","min":1,"max":10000)"},
      {"strokes", boost::json::array{}, "signature needs a stroke of two points", R"("code":"no_stroke")"},
      {"strokes", boost::json::array{boost::json::array{point(1, 1)}}, "signature needs a stroke of two points",
       R"("code":"no_stroke")"},
      {"strokes", manyStrokes, "signature has more than 50 strokes", R"("code":"too_many_strokes","max":50)"},
      {"strokes", boost::json::array{manyPoints}, "signature has more than 5000 points",
       R"("code":"too_many_points","max":5000)"},
      {"strokes", boost::json::array{boost::json::array{point(1, 1), boost::json::array{1, "2"}}},
       "each point must be two finite numbers", R"("code":"bad_point")"},
      {"strokes", boost::json::array{boost::json::array{point(1, 1), boost::json::array{1, 2, 3}}},
       "each point must be two finite numbers", R"("code":"bad_point")"},
      {"strokes", "M0 0", "invalid json", R"("code":"invalid_json")"},
      {"width", "600", "invalid json", R"("code":"invalid_json")"},
  };
  for (const auto& c : cases) {
    // A fresh sample each time, so that a case carries just its own fault.
    auto body = signature();
    body[c.key] = c.value;
    const auto w = sign(body);
    EXPECT_EQ(w.status, 400) << c.key;
    EXPECT_EQ(w.body, errorBody(c.message, c.reason)) << c.key;
  }
  auto large = signature();
  // 65 KiB of blanks in one field. The size answer must come before the 40 character check of the
  // same field.
  large["certification"] = std::string(65 * 1024, ' ');
  EXPECT_EQ(sign(large).body, errorBody("signature is larger than 64 KiB", R"("code":"signature_too_large","max":64)"));
  EXPECT_EQ(signoff("GET", "/api/measurements/signature", {}, "id=1").status, 404);  // nothing was stored
}

TEST_F(SignoffTest, EveryCorrectionThatChangesSomethingLeavesOneRevision) {
  ASSERT_EQ(call("POST", Body().json()).status, 201);
  EXPECT_EQ(history("1"), "{\"revisions\":[]}\n");
  ASSERT_EQ(correct(R"("tankPressure":230,"customer":"Berta")").status, 200);
  // Still answered with 200, but the entry already has these values and no second revision may
  // appear.
  ASSERT_EQ(correct(R"("tankPressure":230,"customer":"Berta")").status, 200);  // changes nothing
  const auto trail = boost::json::parse(history("1"));
  // A reference into trail, which therefore has to stay alive as long as revisions is used.
  const auto& revisions = trail.at("revisions").as_array();
  ASSERT_EQ(revisions.size(), 1u);
  EXPECT_EQ(revisions[0].at("address"), "192.0.2.7");
  // Only fields that differ are listed, with old and new value; the mod and blender sent along are
  // absent. The text comparison also fixes the order of the fields.
  EXPECT_EQ(boost::json::serialize(revisions[0].at("changes")),
            R"([{"field":"tankPressure","from":200,"to":230},{"field":"customer","from":"Bert","to":"Berta"}])");
  EXPECT_EQ(signoff("GET", "/api/measurements/history", {}, "id=9").body,
            errorBody("measurement not found", R"("code":"measurement_not_found")"));
  EXPECT_EQ(signoff("POST", "/api/measurements/history", {}, "id=1").status, 405);
}

TEST_F(SignoffTest, AFailureBetweenTheCorrectionAndItsRevisionLeavesNeither) {
  ASSERT_EQ(call("POST", Body().json()).status, 201);
  // Makes SQLite refuse the revision after the correction has begun. The pressure must then read
  // 200 again, which holds only if both writes share one transaction.
  sql("CREATE TRIGGER refuse_revision BEFORE INSERT ON revisions BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_EQ(correct(R"("tankPressure":230,"customer":"Bert")").status, 500);
  EXPECT_EQ(query("SELECT tank_pressure FROM measurements"), "200");
  EXPECT_EQ(query("SELECT COUNT(*) FROM revisions"), "0");
}

TEST_F(SignoffTest, TheListShowsSignaturesAndCorrectionsWhenAskedAndTheTrailSurvivesABackup) {
  ASSERT_EQ(call("POST", Body().json()).status, 201);
  // A second entry with a later timestamp. The list shows the newest first, so the signed entry 1
  // is items[1] below.
  ASSERT_EQ(call("POST", Body().set("timestamp", "1700000100").json()).status, 201);
  ASSERT_EQ(sign(signature("1")).status, 201);
  // Copied into an array of its own, since the parsed document is a temporary that is gone after
  // this statement.
  auto items = boost::json::value_to<boost::json::array>(boost::json::parse(list("with=signature").body).at("items"));
  EXPECT_FALSE(items[0].as_object().contains("signature"));  // the newer, unsigned
  EXPECT_EQ(items[1].at("signature").at("changedAfter"), false);
  // The key is left out while there are no corrections; it does not appear as 0.
  EXPECT_FALSE(items[1].as_object().contains("corrections"));

  ASSERT_EQ(correct(R"("tankPressure":230,"customer":"Bert")").status, 200);
  items = boost::json::value_to<boost::json::array>(boost::json::parse(list("with=signature").body).at("items"));
  EXPECT_EQ(items[1].at("signature").at("name"), "Anna Muster");
  EXPECT_EQ(items[1].at("signature").at("changedAfter"), true);
  EXPECT_EQ(items[1].at("corrections"), 1);
  const auto plain = boost::json::parse(list("").body);
  // Without "with=signature" an item has exactly ten keys, even for the entry that is signed and
  // corrected.
  for (const auto& item : plain.at("items").as_array()) EXPECT_EQ(item.as_object().size(), 10u);

  const auto copy = (dir.path() / "copy.db").string();
  ASSERT_TRUE(store->backups().Backup(copy));
  // Read while the first store is still open, for comparison with the restored one.
  const auto before = history("1");
  // The store must be closed before its file is replaced: an open connection would go on using the
  // old file. Only then is the copy moved into place and opened.
  ASSERT_TRUE(store->Close());
  store.reset();
  std::filesystem::rename(copy, db_file());
  reopen();
  EXPECT_EQ(history("1"), before);
  EXPECT_TRUE(store->trail().GetSignature("1").value());
}

}  // namespace
}  // namespace tankwright::web::measurements
