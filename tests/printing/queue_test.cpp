/*
 * Checks the print queue's capacity, order, logging, shutdown and job states, first with a runner
 * the test can hold, then with the real job run against shell scripts in place of lpoptions and
 * lp. Gate keeps the worker inside its first job, which makes the number of waiting jobs certain.
 * Results are read from the captured log, Gate's record and the queue's job book. Gate and the log
 * capture are declared before the queue, so they outlive its worker.
 */
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "printing/queue.hpp"
#include "printing_fixtures.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace tankwright::printing {
namespace {

PrintPayload job(std::string name) {
  PrintPayload payload;
  payload.MetaData = {std::move(name), "LabelPDF", 100, 160, ""};
  return payload;
}

// A job runner that holds the worker inside its first job until opened.
class Gate {
 public:
  // The returned function keeps a pointer to this Gate, so the Gate must outlive the queue. The
  // template name picks the outcome: two kinds of exception, an error, or success for other names.
  Queue::Job runner() {
    return [this](const PrintPayload& payload) -> base::Result<std::string> {
      std::unique_lock lock(mu_);
      // Recorded before the wait, so waitForRuns counts jobs that have begun, not jobs that have
      // ended or been logged.
      ran_.push_back(payload.MetaData.Template);
      changed_.notify_all();
      // Waiting releases mu_, so the test can still call open, ran and waitForRuns. The gate is
      // not closed again, so later jobs pass straight through.
      changed_.wait(lock, [this] { return open_; });
      if (payload.MetaData.Template == "throws") throw std::runtime_error("label exploded");
      // An int has no what(), so the log line expected for it says "unknown exception".
      if (payload.MetaData.Template == "throws-other") throw 42;
      if (payload.MetaData.Template == "fails") return base::fail("no paper");
      return {};
    };
  }
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
    changed_.notify_all();
  }
  bool waitForRuns(std::size_t count) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return ran_.size() >= count; });
  }
  // Returns a copy taken under the lock, since the worker may still be adding names.
  std::vector<std::string> ran() {
    std::lock_guard lock(mu_);
    return ran_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool open_ = false;
  std::vector<std::string> ran_;
};

TEST(PrintQueue, HoldsAHundredJobsBesidesTheRunningOneAndRunsThemInOrder) {
  tankwright::test::LogCapture log;
  Gate gate;
  Queue queue(gate.runner());

  ASSERT_TRUE(queue.Enqueue(job("job-0")));
  // The worker must have taken job-0 before the queue is filled. Otherwise job-0 would still hold
  // one of the 100 places and job-100 would be refused.
  ASSERT_TRUE(gate.waitForRuns(1));
  for (int i = 1; i <= 100; ++i) EXPECT_TRUE(queue.Enqueue(job(fmt::format("job-{}", i)))) << i;
  EXPECT_FALSE(queue.Enqueue(job("job-101")));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"ERROR: print queue is full, dropping job"}));

  gate.open();
  ASSERT_TRUE(gate.waitForRuns(101));
  std::vector<std::string> expected;
  for (int i = 0; i <= 100; ++i) expected.push_back(fmt::format("job-{}", i));
  EXPECT_EQ(gate.ran(), expected);
  // One line for the refused job and 101 for the finished ones. The last job may have begun but
  // not yet been logged, hence the polling.
  ASSERT_TRUE(test::eventually([&] { return log.lines().size() == 102; }));
  const auto lines = log.lines();
  for (int i = 0; i <= 100; ++i) {
    EXPECT_EQ(lines[static_cast<std::size_t>(i) + 1],
              fmt::format("INFO: print job done (template=job-{} printer=LabelPDF size=100x160)", i));
  }
  // Room again once the worker has caught up.
  EXPECT_TRUE(queue.Enqueue(job("job-102")));
}

TEST(PrintQueue, AJobThatThrowsIsLoggedAndTheWorkerGoesOn) {
  tankwright::test::LogCapture log;
  Gate gate;
  gate.open();
  Queue queue(gate.runner());
  for (const char* name : {"throws", "fails", "throws-other", "after"}) ASSERT_TRUE(queue.Enqueue(job(name)));
  ASSERT_TRUE(test::eventually([&] { return log.lines().size() == 4; }));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "ERROR: print job panicked (template=throws printer=LabelPDF): label exploded",
                "ERROR: print job failed (template=fails printer=LabelPDF size=100x160): no paper",
                "ERROR: print job panicked (template=throws-other printer=LabelPDF): unknown exception",
                "INFO: print job done (template=after printer=LabelPDF size=100x160)",
            }));
}

// Four producers with 20 jobs each make 80, which fits in the 100 places even if the worker takes
// none meanwhile, so no Enqueue may be refused.
TEST(PrintQueue, ManyProducersAtOnceLoseNothingThatFits) {
  tankwright::test::LogCapture log;
  Gate gate;
  gate.open();
  Queue queue(gate.runner());
  std::vector<std::jthread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < 20; ++i) queue.Enqueue(job(fmt::format("p{}-{}", p, i)));
    });
  }
  // Destroying a jthread joins it, so all 80 calls have returned after this.
  producers.clear();
  ASSERT_TRUE(gate.waitForRuns(80));
  // Each producer's jobs keep their order.
  const auto ran = gate.ran();
  // Jobs of different producers may mix freely, so each producer's names are picked out by prefix
  // and counted up from 0 to 19.
  for (int p = 0; p < 4; ++p) {
    int next = 0;
    for (const auto& name : ran) {
      if (name.starts_with(fmt::format("p{}-", p))) {
        EXPECT_EQ(name, fmt::format("p{}-{}", p, next++));
      }
    }
    EXPECT_EQ(next, 20);
  }
}

TEST(PrintQueue, GoingAwayFinishesTheRunningJobAndDropsTheWaitingOnes) {
  tankwright::test::LogCapture log;
  Gate gate;
  {
    // Locals go in reverse order: the queue's destructor starts first and waits for job-0 until
    // this thread opens the gate. Declared after the queue, the thread would be joined first and
    // the gate would be open before the queue began to go.
    std::jthread opener;  // outlives the queue
    Queue queue(gate.runner());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(queue.Enqueue(job(fmt::format("job-{}", i))));
    ASSERT_TRUE(gate.waitForRuns(1));
    // Most likely opens while the queue is going away, which waits for job-0.
    opener = std::jthread([&gate] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      gate.open();
    });
  }
  const auto ran = gate.ran();
  ASSERT_FALSE(ran.empty());
  // How many jobs ran depends on timing, so the test accepts any unbroken run of names starting at
  // job-0.
  for (std::size_t i = 0; i < ran.size(); ++i) EXPECT_EQ(ran[i], fmt::format("job-{}", i));
  EXPECT_EQ(log.lines().size(), ran.size()) << "every job that ran was logged before the queue went";
}

// The real job: render, then the stand-in CUPS tools.
TEST(PrintQueue, PrintsRealJobsOneAfterAnother) {
  tankwright::test::TempDir bin, records, spool;
  // The scripts' directory comes first and so hides installed tools of the same name, while the
  // rest of PATH still provides ls, wc, cp and sleep.
  test::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
  const std::string journal = (records.path() / "journal").string();
  test::writeScript(bin.path() / "lpoptions", "echo lpoptions >> " + journal);
  // Each lp copies its file and takes a moment, so overlapping jobs would
  // show in the journal.
  test::writeScript(bin.path() / "lp",
                    "echo lp begin >> " + journal + "\nfor last in \"$@\"; do :; done\nn=$(ls " +
                        records.path().string() + " | wc -l)\ncp \"$last\" " + records.path().string() +
                        "/job-$n.pdf\nsleep 0.2\necho lp end >> " + journal);
  tankwright::test::LogCapture log;
  CupsOptions options;
  options.tempDir = spool.path().string();
  {
    Queue queue(options);
    auto first = test::examplePayload("tank_label_owner");
    first.Overwrite.Customer = "Erste Kundin";
    auto broken = test::examplePayload("tank_label_owner");
    broken.Overwrite.Customer = "";
    auto second = test::examplePayload("tank_label_owner");
    second.Overwrite.Customer = "Zweiter Kunde";
    for (auto* payload : {&first, &broken, &second}) ASSERT_TRUE(queue.Enqueue(*payload));
    // Wait for all three before the block ends, because a queue that goes away drops its waiting
    // jobs.
    ASSERT_TRUE(test::eventually([&] { return log.lines().size() == 3; }));
  }
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "INFO: print job done (template=tank_label_owner printer=LabelPDF size=100x160)",
                "ERROR: print job failed (template=tank_label_owner printer=LabelPDF size=100x160): failed to "
                "generate PDF: template rendering failed: owner name is required",
                "INFO: print job done (template=tank_label_owner printer=LabelPDF size=100x160)",
            }));
  // The broken job fails while rendering, before either tool is called, so the journal shows two
  // runs for three jobs.
  EXPECT_EQ(test::readFile(journal), "lpoptions\nlp begin\nlp end\nlpoptions\nlp begin\nlp end\n");
  EXPECT_NE(test::runTool("pdftotext", {(records.path() / "job-1.pdf").string(), "-"}).find("Erste Kundin"),
            std::string::npos);
  EXPECT_NE(test::runTool("pdftotext", {(records.path() / "job-2.pdf").string(), "-"}).find("Zweiter Kunde"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(spool.path()));
}

// Jobs given to Submit are kept in the book from "queued" to their end, with
// the error the log line carries or the CUPS job lp named.
TEST(PrintQueue, SubmittedJobsGoThroughTheirStates) {
  tankwright::test::TempDir bin, spool;
  test::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
  // Nobody to ask about the job: it stays "sent".
  test::ScopedEnv server("CUPS_SERVER", (spool.path() / "no-cups.sock").string());
  test::writeScript(bin.path() / "lpoptions", "exit 0");
  test::writeScript(bin.path() / "lp", "echo 'request id is LabelPDF-7 (1 file(s))'");
  tankwright::test::LogCapture log;
  CupsOptions options;
  options.tempDir = spool.path().string();
  std::mutex mu;
  std::vector<std::string> seen;
  {
    Queue queue(options);
    // The listener uses mu and seen by reference. Both are declared outside the block, so they
    // outlive the queue, and seen can be read without the lock afterwards.
    queue.Jobs().SetListener([&](const PrintJob& job) {
      std::lock_guard lock(mu);
      seen.push_back(fmt::format("{} {} {} {}", job.Id, stateName(job.State), job.Detail, job.CupsJob));
    });
    auto broken = test::examplePayload("tank_label_owner");
    broken.Overwrite.Customer = "";
    const auto first = queue.Submit(test::examplePayload("tank_label_mod"), "42");
    const auto second = queue.Submit(broken, "43");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Id, 1u);
    EXPECT_EQ(second->Id, 2u);
    EXPECT_EQ(second->MeasurementId, "43");
    EXPECT_EQ(second->Printer, "LabelPDF");
    // Jobs run in order, so once job 2 has failed, job 1 has been handed over and its state can be
    // checked below.
    ASSERT_TRUE(test::eventually([&] { return queue.Jobs().Find(2)->State == JobState::Failed; }));
    const auto jobs = queue.Jobs().List();
    ASSERT_EQ(jobs.size(), 2u);
    // The list has the newest job first.
    EXPECT_EQ(jobs[0].Id, 2u);
    EXPECT_EQ(jobs[1].State, JobState::Sent);
  }
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  const std::string error = "failed to generate PDF: template rendering failed: owner name is required";
  EXPECT_TRUE(lines[1].ends_with("): " + error)) << lines[1];
  std::vector<std::string> byJob[2];
  // The line starts with the job's id, so '1' gives index 0 and '2' index 1. This works for these
  // two ids only.
  for (const auto& line : seen) byJob[line[0] - '1'].push_back(line);
  // An empty detail and an empty CUPS job still leave their separating blanks, hence the two at
  // the end of "1 queued  ".
  EXPECT_EQ(byJob[0], (std::vector<std::string>{"1 queued  ", "1 printing  ", "1 sent  LabelPDF-7"}));
  EXPECT_EQ(byJob[1], (std::vector<std::string>{"2 queued  ", "2 printing  ", "2 failed " + error + " "}));
}

TEST(PrintQueue, AJobThatCannotBeQueuedIsNoJob) {
  tankwright::test::LogCapture log;
  Gate gate;
  Queue queue(gate.runner());
  ASSERT_TRUE(queue.Submit(job("job-0"), "1"));
  ASSERT_TRUE(gate.waitForRuns(1));
  for (int i = 1; i <= 100; ++i) ASSERT_TRUE(queue.Submit(job(fmt::format("job-{}", i)), "1")) << i;
  EXPECT_FALSE(queue.Submit(job("job-101"), "1"));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"ERROR: print queue is full, dropping job"}));
  // job-0 to job-100 took the ids 1 to 101. The refused job is not in the book, and the 102 below
  // shows that it used up no id.
  EXPECT_EQ(queue.Jobs().List().front().Id, 101u);
  gate.open();
  ASSERT_TRUE(gate.waitForRuns(101));
  const auto next = queue.Submit(job("job-102"), "1");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Id, 102u);
}

}  // namespace
}  // namespace tankwright::printing
