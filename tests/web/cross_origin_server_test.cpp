/*
 * Checks that the server refuses state-changing requests which a browser marks as coming from
 * another origin, and accepts the same ones from its own page or from scripts. SetUp stores
 * settings and one entry; changeEverything() sends five changes under given headers. The tests
 * then compare answers, log lines, stored data and the update signals queued in updates, first
 * after refusals and then after accepted requests, so the later counts build on the earlier state.
 */
#include <thread>

#include "server_fixture.hpp"
#include "support/entries.hpp"

namespace tankwright::web {
namespace {

using namespace std::chrono_literals;
using Headers = std::vector<std::pair<std::string, std::string>>;

const std::string entry_body =
    R"({"timestamp":1714566896,"helium":35,"oxygen":21,"temperature":20.5,"pressure":1013,"tankPressure":200,)"
    R"("mod":33,"blender":"Anna","customer":"Bert"})";
// Names the entry stored by SetUp and gives it another blender, so a correction that got through
// would show.
const std::string correction_body =
    R"({"id":"1","tankPressure":230,"mod":30,"blender":"Mallory","customer":"Mallory"})";
const std::string settings_body =
    R"({"language":"en","serialPort":"/dev/ttyUSB9","printer":"Evil","printerFooter":"","labelWidth":100,)"
    R"("labelHeight":160,"defaultBlender":"Mallory"})";
const std::string print_body =
    R"({"template":"tank_label_mod","id":"1","timestamp":1714566896,"oxygen":21,"helium":35,"tankPressure":200,)"
    R"("mod":33,"customer":"Bert"})";

class CrossOriginServerTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ASSERT_TRUE(store->SaveSettings({"de", "/dev/ttyACM0", "Label", "", 100, 160, "Anna"}));
    storage::Measurement m;
    m.Timestamp = 1714566896;
    m.Oxygen = 21;
    m.Pressure = 1013;
    m.TankPressure = 200;
    m.Mod = 33;
    m.Blender = "Anna";
    m.Customer = "Bert";
    ASSERT_TRUE(test::addEntry(*store, m));
    // Subscribed only after the entry above is stored, so its signal is not counted by signals().
    updates = std::make_shared<storage::MeasurementUpdateQueue>(io.get_executor(), 10);
    store->SubscribeMeasurementUpdateSubscriber(updates);
  }
  void TearDown() override {
    store->UnsubscribeMeasurementUpdateSubscriber(updates);
    ServerTest::TearDown();
  }

  // Every change the page can make, each from the given headers.
  std::vector<HttpResponse> changeEverything(const Headers& headers) {
    Headers with_type = headers;
    // A page may POST text/plain to another origin without a CORS preflight, so a browser would
    // really send such requests.
    with_type.emplace_back("Content-Type", "text/plain");
    return {request("POST", "/api/measurements/print", print_body, with_type),
            request("POST", "/api/measurements", entry_body, with_type),
            request("PUT", "/api/measurements", correction_body, with_type),
            request("PUT", "/api/settings", settings_body, with_type),
            request("POST", "/api/settings", settings_body, with_type)};
  }

  // Empties the queue while counting, so each call reports only the signals since the previous
  // one.
  int signals() {
    int count = 0;
    while (updates->try_receive([&](boost::system::error_code) { ++count; })) {
    }
    return count;
  }

  storage::MeasurementUpdateSubscriber updates;
};

TEST_F(CrossOriginServerTest, ARefusedRequestChangesNothing) {
  const auto settings_before = store->settings().GetSettings().first;
  const auto entry_before = store->fills().GetMeasurement("1");
  logs->clear();

  // Either header alone is enough for a refusal. In the last case the host matches but the port
  // does not, which makes it another origin.
  for (const Headers& headers : {Headers{{"Origin", "http://evil.example"}},
                                 Headers{{"Sec-Fetch-Site", "cross-site"}},
                                 Headers{{"Origin", "null"}},
                                 Headers{{"Origin", "http://127.0.0.1:1"}, {"Sec-Fetch-Site", "same-site"}}}) {
    for (const auto& res : changeEverything(headers)) {
      EXPECT_EQ(res.result_int(), 403) << headers[0].second;
      EXPECT_EQ(res[boost::beast::http::field::content_type], "application/json");
      EXPECT_EQ(res.body(), "{\"status\":\"error\",\"error\":\"cross-origin request refused\"}\n");
    }
  }
  const auto lines = logs->lines();
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "cross-origin request refused: POST /api/measurements/print from \"http://evil.example\"");
  EXPECT_EQ(lines[8], "cross-origin request refused: PUT /api/settings from \"cross-site\"");
  EXPECT_EQ(lines[10], "cross-origin request refused: POST /api/measurements/print from \"null\"");
  EXPECT_EQ(lines[17], "cross-origin request refused: PUT /api/measurements from \"http://127.0.0.1:1\"");

  EXPECT_EQ(test::listEntries(*store, 10, 0, "")->total, 1);
  EXPECT_EQ(store->fills().GetMeasurement("1"), entry_before);
  EXPECT_EQ(store->settings().GetSettings().first, settings_before);
  EXPECT_EQ(signals(), 0);

  // The same requests from our own page do change everything; the one print
  // job that arrives is theirs, as the queue keeps order.
  const auto own = changeEverything({{"Origin", "http://127.0.0.1:" + std::to_string(port)},
                                     {"Sec-Fetch-Site", "same-origin"}});
  const int statuses[] = {201, 201, 200, 200, 200};
  for (std::size_t i = 0; i < own.size(); ++i) EXPECT_EQ(own[i].result_int(), statuses[i]) << own[i].body();
  // The job may arrive after the answer to its request, so this waits up to 500 * 10 ms = 5 s.
  for (int i = 0; i < 500 && printJobs == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(printJobs, 1);
  EXPECT_EQ(test::listEntries(*store, 10, 0, "")->total, 2);
  EXPECT_EQ(store->fills().GetMeasurement("1")->value().Blender, "Mallory");
  EXPECT_EQ(store->settings().GetSettings().first.Printer, "Evil");
  // Five accepted requests but two signals, matching the new entry and the correction.
  EXPECT_EQ(signals(), 2);
}

TEST_F(CrossOriginServerTest, ScriptsWithoutEitherHeaderStillWork) {
  EXPECT_EQ(request("POST", "/api/measurements", entry_body).result_int(), 201);
  // An Origin with the server's own host and port passes without Sec-Fetch-Site.
  EXPECT_EQ(request("POST", "/api/mod", R"({"oxygen":32})", {{"Origin", "http://127.0.0.1:" + std::to_string(port)}})
                .body(),
            "{\"mod\":33}\n");
  // The entry from SetUp plus the one posted here.
  EXPECT_EQ(test::listEntries(*store, 10, 0, "")->total, 2);
}

}  // namespace
}  // namespace tankwright::web
