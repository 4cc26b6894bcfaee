#include <condition_variable>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "printing/queue.hpp"
#include "storage/sqlite.hpp"
#include "storage/storage.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "web/measurements/print/handler.hpp"

namespace tankwright::web::mprint {
namespace {

using namespace std::chrono_literals;

// Print jobs land here instead of at a printer; a job can be held back to
// fill the queue.
struct JobRecorder {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<printing::PrintPayload> done;
  bool hold = false;

  base::Result<> run(const printing::PrintPayload& p) {
    std::unique_lock lock(mu);
    changed.wait(lock, [&] { return !hold; });
    done.push_back(p);
    changed.notify_all();
    return {};
  }
  void release() {
    std::lock_guard lock(mu);
    hold = false;
    changed.notify_all();
  }
  bool wait_for(std::size_t n) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, 10s, [&] { return done.size() >= n; });
  }
};

class PrintEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = storage::NewWithPath(dir.path().string(), io.get_executor());
    ASSERT_TRUE(opened);
    store = std::move(*opened);
    storage::Measurement m;
    m.Timestamp = 1714566896;
    m.Oxygen = 32;
    m.Helium = 0;
    m.Temperature = 22.5f;
    m.Pressure = 998.4f;
    m.TankPressure = 200;
    m.Mod = 33;
    m.Blender = "Ann";
    m.Customer = "Müller";
    ASSERT_TRUE(store->SaveMeasurement(m));
    ASSERT_TRUE(store->SaveSettings({"de", "/dev/ttyACM0", "Zebra", "Dive Shop", 62, 100, ""}));
  }
  void TearDown() override { recorder.release(); }

  response::Response post(const std::string& body) {
    request::Request r;
    r.method = "POST";
    r.path = "/api/measurements/print";
    r.body = body;
    return NewHandler(*store, queue).HandlePrint(r);
  }
  void sql(const std::string& statement) {
    auto db = storage::sqlite::Database::open((dir.path() / "tankwright.db").string());
    ASSERT_TRUE(db && db->exec(statement));
  }

  test::LogCapture logs;
  boost::asio::io_context io;
  test::TempDir dir;
  std::unique_ptr<storage::Storage> store;
  JobRecorder recorder;
  printing::Queue queue{[this](const printing::PrintPayload& p) { return recorder.run(p); }};
};

std::string body(const std::string& changes) {
  // A valid request with one key replaced or added.
  std::string base =
      R"({"template":"tank_label_mod","id":"1","timestamp":1714566896,"oxygen":32,"helium":0,)"
      R"("tankPressure":200,"mod":33,"customer":"Müller")";
  return base + (changes.empty() ? "" : "," + changes) + "}";
}

TEST_F(PrintEndpointTest, ChecksInOrder) {
  const std::string name40(40, 'a');
  std::string umlauts;
  for (int i = 0; i < 21; ++i) umlauts += "ä";
  const struct {
    std::string body;
    int status;
    std::string error;
  } cases[] = {
      {body(R"("mod":33.5)"), 400, "invalid json"},
      {"", 400, "invalid json"},
      {R"({"template":"x","oxygen":500})", 400, "ID required for print"},
      {body(R"("id":"")"), 400, "ID required for print"},
      {body(R"("template":"Analyze_Label")"), 400,
       "Invalid template, must be one of: analyze_label, tank_label_mod, tank_label_owner"},
      {body(R"("timestamp":0)"), 400, "timestamp is required"},
      {body(R"("timestamp":4102444801)"), 400, "timestamp must be between 1970 and 2100"},
      {body(R"("oxygen":0)"), 400, "oxygen must be between 0 and 100"},
      {body(R"("oxygen":60,"helium":41)"), 400, "oxygen + helium cannot exceed 100%"},
      {body(R"("mod":5,"tankPressure":0)"), 400, "mod must be between 6 and 150"},
      {body(R"("mod":151)"), 400, "mod must be between 6 and 150"},
      {body(R"("tankPressure":351)"), 400, "tank pressure must be between 1 and 350"},
      {body(R"("customer":"")"), 400, "customer is required"},
      {body(R"("customer":")" + name40 + "a\""), 400, "customer must not exceed 40 characters"},
      {body(R"("customer":")" + umlauts + "\""), 400, "customer must not exceed 40 characters"},
      {body(R"("id":"999")"), 404, "measurement not found"},
      {body(R"("timestamp":4102444800,"oxygen":60,"helium":40,"mod":6,"tankPressure":350,"customer":")" + name40 +
            "\""),
       201, ""},
      {body(R"("mod":150,"tankPressure":1,"customer":"   ")"), 201, ""},
  };
  for (const auto& c : cases) {
    const auto w = post(c.body);
    EXPECT_EQ(w.status, c.status) << c.body;
    const std::string expected = c.error.empty() ? "{\"status\":\"ok\"}\n"
                                                 : "{\"status\":\"error\",\"error\":\"" + c.error + "\"}\n";
    EXPECT_EQ(w.body, expected) << c.body;
  }
  request::Request get;
  get.method = "GET";
  const auto refused = NewHandler(*store, queue).HandlePrint(get);
  EXPECT_EQ(refused.status, 405);
  EXPECT_TRUE(refused.body.empty());
}

TEST_F(PrintEndpointTest, QueuesSettingsRequestAndStoredEntry) {
  ASSERT_EQ(post(body(R"("template":"tank_label_owner","oxygen":21.5,"mod":40,"customer":"Jürgen")")).status, 201);
  ASSERT_TRUE(recorder.wait_for(1));
  const auto& job = recorder.done.front();
  EXPECT_EQ(job.MetaData.Template, "tank_label_owner");
  EXPECT_EQ(job.MetaData.Printer, "Zebra");
  EXPECT_EQ(job.MetaData.LabelWidth, 62);
  EXPECT_EQ(job.MetaData.LabelHeight, 100);
  EXPECT_EQ(job.MetaData.PrinterFooter, "Dive Shop");
  EXPECT_EQ(job.Overwrite.Oxygen, 21.5f);
  EXPECT_EQ(job.Overwrite.Mod, 40);
  EXPECT_EQ(job.Overwrite.Customer, "Jürgen");
  EXPECT_EQ(job.Orig.Customer, "Müller");
  EXPECT_EQ(job.Orig.Blender, "Ann");
  EXPECT_EQ(job.Orig.Temperature, 22.5f);
  EXPECT_EQ(job.Orig.TankPressure, 200);
}

TEST_F(PrintEndpointTest, AFullQueueIsNotReportedAsPrinted) {
  recorder.hold = true;
  // One job at work and a hundred waiting fill the queue.
  for (int i = 0; i < 101; ++i) ASSERT_EQ(post(body("")).status, 201) << i;
  const auto refused = post(body(""));
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, "{\"status\":\"error\",\"error\":\"print queue is full\"}\n");
  const auto lines = logs.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR: print queue is full, dropping job"), lines.end());
  recorder.release();
  EXPECT_TRUE(recorder.wait_for(101));
}

TEST_F(PrintEndpointTest, StoreFailuresAnswer500WithTheirLogLines) {
  sql("UPDATE measurements SET customer = NULL");
  EXPECT_EQ(post(body("")).body, "{\"status\":\"error\",\"error\":\"failed to read measurement\"}\n");
  sql("DROP TABLE settings");
  const auto w = post(body(""));
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(w.body, "{\"status\":\"error\",\"error\":\"failed to read settings\"}\n");
  const auto lines = logs.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("failed to read measurement for print: ")) << lines[0];
  EXPECT_EQ(lines[1], "failed to read settings for print: no such table: settings");
}

}  // namespace
}  // namespace tankwright::web::mprint
