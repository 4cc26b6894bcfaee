/*
 * Adds a cylinder, a fill and a signature through the running server, renames the cylinder and
 * asks for everything again. The answers taken before the rename are the reference for those after
 * it, so the order of the requests matters. Each step goes through one helper that checks the
 * status and hands back the body, and the PDF report is turned into text so that it can be
 * searched like the other answers.
 */
#include <fstream>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "base/child_process.hpp"
#include "cylinders_api_fixture.hpp"
#include "web/server_fixture.hpp"

namespace tankwright::web::cylinders {
namespace {

using namespace std::chrono_literals;

// The whole program's answers over loopback: the register, the log, its
// export and report, the sign-off and both trails.
class SignedRenameTest : public ServerTest {
 protected:
  // A wrong status is recorded but does not end the test: the body is returned all the same, and
  // the failure message shows it.
  std::string ok(const std::string& method, const std::string& target, const std::string& body = {},
                 int status = 200) {
    const auto answer = request(method, target, body);
    EXPECT_EQ(answer.result_int(), status) << method << ' ' << target << ": " << answer.body();
    return answer.body();
  }
  // The report's text as pdftotext reads it.
  std::string report() {
    const auto file = (dir.path() / "report.pdf").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before pdftotext opens it.
    std::ofstream(file, std::ios::binary) << ok("GET", "/api/measurements/report");
    // The last "-" sends the text to standard output, the one stream that is captured.
    const std::vector<std::string> args = {"-layout", file, "-"};
    const auto read = base::run_program("pdftotext", args, 10s, base::Capture::stdout_only);
    EXPECT_TRUE(read && read->succeeded());
    return read ? read->output : "";
  }
};

TEST_F(SignedRenameTest, ARenameAfterASignedFillChangesNothingSaidAboutTheFill) {
  const auto added = ok("POST", "/api/cylinders", boost::json::serialize(validCylinder("ZR-4711")), 201);
  const std::string id(boost::json::parse(added).at("id").as_string());
  ok("POST", "/api/measurements",
     R"({"timestamp":1714566896,"helium":0,"oxygen":32,"temperature":20,"pressure":1013,"tankPressure":200,)"
     R"("mod":33,"blender":"Anna","customer":"Bert","cylinderId":")" + id + R"("})",
     201);
  // The fill above is the first in this database, hence the id 1.
  ok("POST", "/api/measurements/signature",
     R"({"id":"1","name":"Dora Taucherin","certification":"PADI 1","width":600,"height":200,)"
     R"("strokes":[[[10,10],[590,190]]]})",
     201);
  // Both answers are kept whole, so that after the rename a difference of one byte shows.
  const auto list = ok("GET", "/api/measurements?with=cylinder,signature");
  const auto csv = ok("GET", "/api/measurements/export");
  EXPECT_NE(list.find(R"("serial":"ZR-4711")"), std::string::npos) << list;
  EXPECT_NE(list.find(R"("changedAfter":false)"), std::string::npos) << list;
  EXPECT_NE(csv.find("ZR-4711"), std::string::npos) << csv;
  EXPECT_NE(report().find("ZR-4711"), std::string::npos);

  auto renamed = validCylinder("ZR-9999");
  renamed["id"] = id;
  ok("PUT", "/api/cylinders", boost::json::serialize(renamed));
  EXPECT_EQ(boost::json::parse(ok("GET", "/api/cylinders?id=" + id)).at("serial"), "ZR-9999");

  // The fill was made, and signed, under ZR-4711.
  EXPECT_EQ(ok("GET", "/api/measurements?with=cylinder,signature"), list);
  EXPECT_EQ(ok("GET", "/api/measurements/export"), csv);
  // The report is not compared as a whole: it must name the old serial and must not name the new
  // one.
  const auto text = report();
  EXPECT_NE(text.find("ZR-4711"), std::string::npos) << text;
  EXPECT_EQ(text.find("ZR-9999"), std::string::npos) << text;
  // The rename does not count as a revision of the fill.
  EXPECT_EQ(ok("GET", "/api/measurements/history?id=1"), "{\"revisions\":[]}\n");
  EXPECT_EQ(store->trail().GetSignature("1").value().value().Cylinder, "ZR-4711");

  // The register's own trail has the rename.
  const auto history = boost::json::parse(ok("GET", "/api/cylinders/history?id=" + id));
  const auto& revisions = history.at("revisions").as_array();
  ASSERT_EQ(revisions.size(), 1u);
  EXPECT_EQ(revisions[0].at("address"), "127.0.0.1");
  // The number is the fill's own timestamp: the revision must carry a later time, that of the
  // rename.
  EXPECT_GT(revisions[0].at("time").as_int64(), 1714566896);
  EXPECT_EQ(boost::json::serialize(revisions[0].at("changes")),
            R"([{"field":"serial","from":"ZR-4711","to":"ZR-9999"}])");
  EXPECT_EQ(ok("GET", "/api/cylinders/history?id=99", {}, 404),
            "{\"status\":\"error\",\"error\":\"cylinder not found\",\"code\":\"cylinder_not_found\"}\n");
}

}  // namespace
}  // namespace tankwright::web::cylinders
