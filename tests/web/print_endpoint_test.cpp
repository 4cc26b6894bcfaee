/*
 * Tests printing from the request to the job list, with a real store and queue but a recorder in
 * place of the printer. A POST is checked, joined with settings and the stored entry, and queued;
 * the queue hands the payload to JobRecorder, whose run() can be held so that a test sees a job in
 * progress or a full queue. Preview shares the checks but returns a drawing and queues nothing.
 * Jobs run apart from the test, so it must wait for them before looking at the results.
 */
#include <condition_variable>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "printing/job_book.hpp"
#include "printing/queue.hpp"
#include "storage/sqlite.hpp"
#include "storage/storage.hpp"
#include "support/eventually.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "web/measurements/print/handler.hpp"
#include "web/printjobs/handler.hpp"
#include "support/entries.hpp"

namespace tankwright::web::mprint {
namespace {

using namespace std::chrono_literals;

// Print jobs land here instead of at a printer; a job can be held back to
// fill the queue.
struct JobRecorder {
  // Guards done and hold, which the queue's jobs and the test both use.
  std::mutex mu;
  // Signals both ways: release() wakes a held job, and a finished job wakes wait_for(). Each
  // waiter checks its own condition, so everyone is notified.
  std::condition_variable changed;
  std::vector<printing::PrintPayload> done;
  // Set by tests before their first post, while no job is running.
  bool hold = false;

  // Called by the queue for each job. It blocks while hold is set, which keeps the job in state
  // "printing" and the later ones waiting. The empty result is a success without a CUPS job name.
  base::Result<std::string> run(const printing::PrintPayload& p) {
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
  // Waits until at least n jobs are done in total, not n more; false after ten seconds without
  // them.
  bool wait_for(std::size_t n) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, 10s, [&] { return done.size() >= n; });
  }
};

class PrintEndpointTest : public ::testing::Test {
 protected:
  // One entry, id 1, and settings with a printer. The entry's values partly differ from what tests
  // send, so the origin of a printed value can be told.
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
    ASSERT_TRUE(test::addEntry(*store, m));
    ASSERT_TRUE(store->SaveSettings({"de", "/dev/ttyACM0", "Zebra", "Dive Shop", 62, 100, ""}));
  }
  // Runs even if an assertion ended the test early. A job still held would otherwise wait in run()
  // for good while the fixture is being taken down.
  void TearDown() override { recorder.release(); }

  response::Response post(const std::string& body) {
    request::Request r;
    r.method = "POST";
    r.path = "/api/measurements/print";
    r.body = body;
    return NewHandler(*store, queue).HandlePrint(r);
  }
  response::Response preview(const std::string& body, std::string method = "POST") {
    request::Request r;
    r.method = std::move(method);
    r.path = "/api/measurements/print/preview";
    r.body = body;
    return NewHandler(*store, queue).HandlePreview(r);
  }
  response::Response jobs(const std::string& query, std::string method = "GET") {
    request::Request r;
    r.method = std::move(method);
    r.path = "/api/print/jobs";
    r.raw_query = query;
    return printjobs::Handler(queue.Jobs()).HandleJobs(r);
  }
  // Opens a connection of its own to the store's file, to change or break tables behind the
  // store's back.
  void sql(const std::string& statement) {
    auto db = storage::sqlite::Database::open((dir.path() / "tankwright.db").string());
    ASSERT_TRUE(db && db->exec(statement));
  }

  test::LogCapture logs;
  boost::asio::io_context io;
  test::TempDir dir;
  std::unique_ptr<storage::Storage> store;
  JobRecorder recorder;
  // Declared last and so destroyed first, while the recorder its callback uses still exists.
  printing::Queue queue{[this](const printing::PrintPayload& p) { return recorder.run(p); }};
};

// Replacing works by appending: the key then occurs twice and the later one counts. With "mod":151
// the text holds 33 and then 151, and 151 is checked.
std::string body(const std::string& changes) {
  // A valid request with one key replaced or added.
  std::string base =
      R"({"template":"tank_label_mod","id":"1","timestamp":1714566896,"oxygen":32,"helium":0,)"
      R"("tankPressure":200,"mod":33,"customer":"Müller")";
  return base + (changes.empty() ? "" : "," + changes) + "}";
}

TEST_F(PrintEndpointTest, ChecksInOrder) {
  const std::string name40(40, 'a');
  // 21 two-byte letters are 42 bytes, over the limit of 40, which is counted in bytes.
  std::string umlauts;
  for (int i = 0; i < 21; ++i) umlauts += "ä";
  // Cases with two faults fix the order: a missing id is named before a bad template or oxygen,
  // and mod before tank pressure. 60 + 41 is 101 and refused, 60 + 40 is accepted. The last two
  // sit on the limits, and a customer of blanks passes for this template.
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
    // No error text in a case means success, with the plain ok body.
    const std::string expected = c.error.empty() ? "{\"status\":\"ok\"}\n"
                                                 : "{\"status\":\"error\",\"error\":\"" + c.error + "\"}\n";
    EXPECT_EQ(w.body, expected) << c.body;
    // The preview refuses exactly what the print refuses, with the same answer.
    const auto shown = preview(c.body);
    if (c.status == 201) {
      EXPECT_EQ(shown.status, 200) << c.body;
      ASSERT_TRUE(shown.header("Content-Type"));
      EXPECT_EQ(*shown.header("Content-Type"), "image/svg+xml; charset=utf-8");
      EXPECT_TRUE(shown.body.starts_with("<svg ")) << shown.body;
    } else {
      EXPECT_EQ(shown.status, c.status) << c.body;
      EXPECT_EQ(shown.body, expected) << c.body;
      EXPECT_EQ(shown.header("Location"), nullptr);
    }
  }
  // Only the two accepted requests made jobs, numbered from 1.
  const auto listed = queue.Jobs().List();
  // The list runs from newest to oldest. Refused requests and previews used up no numbers.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].Id, 2u);
  EXPECT_EQ(listed[1].Id, 1u);
  request::Request get;
  get.method = "GET";
  const auto refused = NewHandler(*store, queue).HandlePrint(get);
  EXPECT_EQ(refused.status, 405);
  EXPECT_TRUE(refused.body.empty());
  // Method names are case-sensitive, so "post" is refused as well.
  for (const char* method : {"GET", "PUT", "post"}) {
    const auto other = preview(body(""), method);
    EXPECT_EQ(other.status, 405) << method;
    EXPECT_TRUE(other.body.empty());
  }
}

TEST_F(PrintEndpointTest, AcceptedJobsAreListedAndFoundWhereLocationSays) {
  // Keeps job 1 in work, so the states and the order of the list can be compared while nothing
  // moves.
  recorder.hold = true;
  const auto first = post(body(R"("customer":"Jörg Müller","template":"analyze_label")"));
  const auto second = post(body(""));
  ASSERT_EQ(first.status, 201);
  ASSERT_TRUE(first.header("Location"));
  EXPECT_EQ(*first.header("Location"), "/api/print/jobs?id=1");
  EXPECT_EQ(*second.header("Location"), "/api/print/jobs?id=2");

  // Job 1 stays in the printer's hands (held) until released.
  ASSERT_TRUE(test::eventually([&] { return queue.Jobs().Find(1)->State == printing::JobState::Printing; }));
  const auto one = jobs("id=1");
  EXPECT_EQ(one.status, 200);
  EXPECT_EQ(*one.header("Content-Type"), "application/json");
  // The two times vary from run to run, so they are taken from the job itself. In the format text
  // below, doubled braces stand for single ones.
  const auto job = queue.Jobs().Find(1);
  EXPECT_EQ(one.body, fmt::format(R"({{"jobs":[{{"id":"1","template":"analyze_label","measurementId":"1",)"
                                  R"("customer":"Jörg Müller","printer":"Zebra","state":"printing","detail":"",)"
                                  R"("cupsJob":"","created":{},"updated":{}}}]}})"
                                  "\n",
                                  job->Created, job->Updated));
  const auto all = jobs("");
  EXPECT_EQ(all.status, 200);
  EXPECT_TRUE(all.body.starts_with(R"({"jobs":[{"id":"2",)")) << all.body;
  EXPECT_NE(all.body.find(R"(},{"id":"1",)"), std::string::npos) << all.body;

  // Anything that is not the number of a known job is 404: zero, empty, trailing letters, signs
  // (%2B is an encoded plus) and a number too large to hold. An empty id is not the same as no id,
  // which lists all jobs.
  for (const char* query : {"id=3", "id=0", "id=", "id=1x", "id=-1", "id=%2B1", "id=99999999999999999999999"}) {
    const auto missing = jobs(query);
    EXPECT_EQ(missing.status, 404) << query;
    EXPECT_EQ(missing.body, R"({"status":"error","error":"print job not found","code":"print_job_not_found"})"
                            "\n")
        << query;
  }
  const auto refused = jobs("", "POST");
  EXPECT_EQ(refused.status, 405);
  EXPECT_TRUE(refused.body.empty());
  recorder.release();
  // Both jobs must have run before their final state can be awaited.
  ASSERT_TRUE(recorder.wait_for(2));
  // The stand-in printer names no CUPS job, so the jobs end "sent".
  ASSERT_TRUE(test::eventually([&] { return queue.Jobs().Find(2)->State == printing::JobState::Sent; }));
}

TEST_F(PrintEndpointTest, PreviewShowsTheLabelOrWhyItWouldNotPrint) {
  // The customer holds characters with a meaning in XML, which must arrive escaped in the drawing.
  const auto shown = preview(body(R"("template":"tank_label_owner","customer":"Jörg & <Müller>")"));
  ASSERT_EQ(shown.status, 200);
  // Settings: 62 × 100 mm, so the tank label is a landscape page.
  EXPECT_TRUE(shown.body.starts_with(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="62mm" )"
                                     R"(viewBox="0 0 100 62")"))
      << shown.body;
  EXPECT_NE(shown.body.find(">Jörg &amp; &lt;Müller&gt;</text>"), std::string::npos) << shown.body;
  EXPECT_TRUE(queue.Jobs().List().empty());

  // Blanks pass the request checks, but the owner label cannot be drawn without a name. That
  // failure in the template is 422, apart from the 400 of the checks.
  const auto blank = preview(body(R"("template":"tank_label_owner","customer":"   ")"));
  EXPECT_EQ(blank.status, 422);
  EXPECT_EQ(blank.body,
            "{\"status\":\"error\",\"error\":\"template rendering failed: owner name is required\"}\n");
}

TEST_F(PrintEndpointTest, QueuesSettingsRequestAndStoredEntry) {
  // Every value sent here differs from the stored entry, so a mix-up shows: MetaData comes from
  // the settings plus the requested template, Overwrite from the request, Orig from the store.
  ASSERT_EQ(post(body(R"("template":"tank_label_owner","oxygen":21.5,"mod":40,"customer":"Jürgen")")).status, 201);
  // done is empty until the job has run, and front() on an empty vector is undefined.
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
  // The 102nd request finds no room and must be told so, rather than getting a 201 for a label
  // that never prints.
  const auto refused = post(body(""));
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, R"({"status":"error","error":"print queue is full","code":"print_queue_full"})"
                          "\n");
  const auto lines = logs.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR: print queue is full, dropping job"), lines.end());
  recorder.release();
  // The refusal costs none of the accepted jobs; all 101 still run.
  EXPECT_TRUE(recorder.wait_for(101));
}

TEST_F(PrintEndpointTest, StoreFailuresAnswer500WithTheirLogLines) {
  // An entry without a customer can be found but not read, which must give 500 and not 404.
  sql("UPDATE measurements SET customer = NULL");
  EXPECT_EQ(post(body("")).body, "{\"status\":\"error\",\"error\":\"failed to read measurement\"}\n");
  // The entry is still unreadable, yet the answer now names the settings, so these are read first.
  sql("DROP TABLE settings");
  const auto w = post(body(""));
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(w.body, "{\"status\":\"error\",\"error\":\"failed to read settings\"}\n");
  const auto lines = logs.lines();
  // Exactly one log line for each failed request, in the order they were sent.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("failed to read measurement for print: ")) << lines[0];
  EXPECT_EQ(lines[1], "failed to read settings for print: no such table: settings");
}

}  // namespace
}  // namespace tankwright::web::mprint
