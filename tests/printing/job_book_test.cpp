/*
 * Takes print jobs from being opened in the JobBook to their end, with scripted answers in place
 * of CUPS. The book numbers the jobs, keeps their state and tells a listener about changes;
 * judgeCupsJob turns a CUPS status into one of those states; a JobFollower keeps asking about a
 * job and moves it in the book to match the answers. Reports and ScriptedCups stand at the two
 * ends of that path, and both lock because the follower works while the test reads. Two more tests
 * cover the JSON form of a job and the job name found in lp's output.
 */
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "printing/cups_status.hpp"
#include "printing/job_book.hpp"
#include "printing/job_follower.hpp"
#include "printing/print_job_json.hpp"
#include "printing_fixtures.hpp"

namespace tankwright::printing {
namespace {

using namespace std::chrono_literals;

// What a listener saw, one "id state detail cupsJob" line per report.
struct Reports {
  std::mutex mu;
  std::vector<std::string> seen;

  // The listener holds a pointer to this object, so a Reports must stay alive and in place for as
  // long as the book may report.
  JobBook::Listener listener() {
    return [this](const PrintJob& job) {
      std::lock_guard lock(mu);
      seen.push_back(fmt::format("{} {} {} {}", job.Id, stateName(job.State), job.Detail, job.CupsJob));
    };
  }
  // Gives back a copy, so the caller can look through it while more reports arrive.
  std::vector<std::string> lines() {
    std::lock_guard lock(mu);
    return seen;
  }
};

// Id, state and times are not set here; Open assigns them.
PrintJob draft(std::string customer) {
  return {.Template = "tank_label_owner", .MeasurementId = "42", .Customer = std::move(customer), .Printer = "Label"};
}

TEST(JobBook, NumbersJobsKeepsTheNewestFiftyAndReportsEveryChangeInOrder) {
  std::int64_t now = 1765000000;
  // The clock reads now by reference, so adding 3 to it below moves the book's time as well.
  JobBook book([&now] { return now; });
  Reports reports;
  book.SetListener(reports.listener());

  // A job the queue cannot take is no job and uses no id.
  EXPECT_FALSE(book.Open(draft("refused"), [](std::uint64_t) { return false; }));
  std::uint64_t offered = 0;
  // The callable is offered the new id and answers whether the queue took the job. The comma
  // expression stores the id and then returns true.
  const auto first = book.Open(draft("Jörg"), [&](std::uint64_t id) { return offered = id, true; });
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Id, 1u);
  EXPECT_EQ(offered, 1u);
  EXPECT_EQ(first->State, JobState::Queued);
  EXPECT_EQ(first->Created, now);

  now += 3;
  book.Update(1, JobState::Printing, "");
  book.Update(1, JobState::Printing, "");  // no change, no report
  // The CUPS job is named once. Later updates leave it out and the book keeps it, as the reports
  // below show.
  book.Update(1, JobState::Sent, "", "Label-123");
  book.Update(1, JobState::Waiting, "Out of labels");
  book.Update(1, JobState::Waiting, "Printer offline");  // a new message is a change
  book.Update(1, JobState::Done, "");
  book.Update(99, JobState::Done, "");  // unknown: nothing
  // The two blanks at the end of the first lines stand before an empty detail and an empty CUPS
  // job.
  EXPECT_EQ(reports.lines(), (std::vector<std::string>{
                                 "1 queued  ",
                                 "1 printing  ",
                                 "1 sent  Label-123",
                                 "1 waiting Out of labels Label-123",
                                 "1 waiting Printer offline Label-123",
                                 "1 done  Label-123",
                             }));
  const auto done = book.Find(1);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->Updated, 1765000003);
  EXPECT_EQ(done->Created, 1765000000);

  // Of 55 jobs the newest 50 stay, so 1 to 5 are dropped. Jobs 2 to 5 are still queued at that
  // point: age alone decides, not the state.
  for (int i = 2; i <= 55; ++i) ASSERT_TRUE(book.Open(draft(fmt::format("c{}", i)), [](std::uint64_t) { return true; }));
  const auto jobs = book.List();
  ASSERT_EQ(jobs.size(), JobBook::kept);
  EXPECT_EQ(jobs.front().Id, 55u);
  EXPECT_EQ(jobs.back().Id, 6u);
  EXPECT_FALSE(book.Find(1));
  EXPECT_EQ(book.Find(6)->Customer, "c6");
}

TEST(JobBook, WritesAJobWithItsKeysInOrder) {
  PrintJob job = draft("Jörg \"Müller\" <&>");
  job.Id = 7;
  job.State = JobState::Failed;
  job.Detail = "printing failed: lp command failed: exit status 1 (output: lp: no\n)";
  job.CupsJob = "Label-123";
  job.Created = 1765000000;
  job.Updated = 1765000003;
  response::JsonWriter w;
  to_json(w, job);
  // The id is written as a string and the times as numbers. Quotes and line breaks are escaped,
  // while <, &, > and ö pass as they are. The last pieces need a raw string delimiter of their own
  // because the text itself contains a bracket followed by a quote.
  EXPECT_EQ(w.text(),
            R"({"id":"7","template":"tank_label_owner","measurementId":"42","customer":"Jörg \"Müller\" <&>",)"
            R"("printer":"Label","state":"failed","detail":"printing failed: lp command failed: exit status 1 )"
            R"json((output: lp: no\n)","cupsJob":"Label-123","created":1765000000,"updated":1765000003})json");
}

// A job name is the printer, a hyphen and a number. The printer may contain hyphens itself, so the
// last one separates the two: Zebra-GK420d-7 is job 7 of Zebra-GK420d. Without a printer or a
// purely numeric ending the result is empty. Lines before the request id are passed over.
TEST(CupsJobs, TheJobLpNamed) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"request id is Label-123 (1 file(s))\n", "Label-123"},
      {"lp: warning\nrequest id is Zebra-GK420d-7 (1 file(s))", "Zebra-GK420d-7"},
      {"request id is Label-123\n", "Label-123"},
      {"", ""},
      {"request id is Label- (1 file(s))", ""},
      {"request id is -12 (1 file(s))", ""},
      {"request id is Label-12a (1 file(s))", ""},
      {"request id is 123 (1 file(s))", ""},
  };
  for (const auto& [output, job] : cases) EXPECT_EQ(cupsJobFromLpOutput(output), job) << output;
}

// The numbers are IPP states: for a job 3 is pending, 4 held, 5 processing, 7 canceled, 8 aborted
// and 9 completed; for a printer 3 is idle, 4 processing and 5 stopped. A stopped printer or a
// reason such as media-empty-error makes an unfinished job Waiting, but connecting-to-device does
// not. The detail is a message if there is one, otherwise a reason. For a canceled job,
// processing-to-stop-point is not used as the detail, and "job-canceled" takes its place.
TEST(CupsJobs, WhatCupsSaysInOurTerms) {
  const struct {
    CupsJobStatus status;
    JobState state;
    std::string detail;
  } cases[] = {
      {{.jobState = 9}, JobState::Done, ""},
      {{.jobState = 3, .printerState = 3}, JobState::Sent, ""},
      {{.jobState = 5, .printerState = 4, .printerReasons = {"connecting-to-device"}}, JobState::Sent, ""},
      {{.jobState = 3, .printerState = 5, .printerReasons = {"paused"}, .printerMessage = "Out of labels"},
       JobState::Waiting, "Out of labels"},
      {{.jobState = 3, .printerState = 5, .printerReasons = {"paused"}}, JobState::Waiting, "paused"},
      {{.jobState = 5, .printerState = 4, .printerReasons = {"media-empty-error"}, .printerMessage = "No labels"},
       JobState::Waiting, "No labels"},
      {{.jobState = 4, .jobReasons = {"job-hold-until-specified"}, .printerState = 3}, JobState::Waiting,
       "job-hold-until-specified"},
      {{.jobState = 7, .jobReasons = {"job-canceled-by-user"}}, JobState::Failed, "job-canceled-by-user"},
      {{.jobState = 7}, JobState::Failed, "job-canceled"},
      {{.jobState = 7, .jobReasons = {"processing-to-stop-point"}}, JobState::Failed, "job-canceled"},
      {{.jobState = 8, .jobReasons = {"aborted-by-system"}, .jobPrinterMessage = "Filter failed"}, JobState::Failed,
       "Filter failed"},
      {{.jobState = 8, .jobReasons = {"aborted-by-system"}}, JobState::Failed, "aborted-by-system"},
  };
  for (const auto& c : cases) {
    const auto verdict = judgeCupsJob(c.status);
    EXPECT_EQ(verdict.state, c.state) << c.detail;
    EXPECT_EQ(verdict.detail, c.detail);
  }
}

// CUPS as a script: each job's answers in turn, the last one repeated.
struct ScriptedCups {
  std::mutex mu;
  std::map<std::string, std::vector<base::Result<CupsJobStatus>>> answers;
  std::map<std::string, int> asked;

  JobFollower::Ask ask() {
    return [this](std::string_view cupsJob) -> base::Result<CupsJobStatus> {
      std::lock_guard lock(mu);
      // at() throws for a job without a script, so a question about an unexpected job cannot pass
      // unnoticed.
      auto& script = answers.at(std::string(cupsJob));
      const int n = asked[std::string(cupsJob)]++;
      // The index stops at the last answer: with four answers, a fifth question gets the fourth
      // again. A script needs at least one answer, since size() - 1 would wrap round for an empty
      // one.
      return script[std::min<std::size_t>(static_cast<std::size_t>(n), script.size() - 1)];
    };
  }
  int times(const std::string& job) {
    std::lock_guard lock(mu);
    return asked[job];
  }
};

TEST(JobFollower, MovesJobsAsCupsDoesUntilTheyEndOrTimeRunsOut) {
  JobBook book;
  Reports reports;
  book.SetListener(reports.listener());
  ScriptedCups cups;
  const CupsJobStatus stopped{.jobState = 3, .printerState = 5, .printerMessage = "Out of labels"};
  // The two equal answers at the start must lead to a single report, because the second changes
  // nothing.
  cups.answers["L-1"] = {stopped, stopped, CupsJobStatus{.jobState = 5, .printerState = 4},
                         CupsJobStatus{.jobState = 9}};
  cups.answers["L-2"] = {CupsJobStatus{.jobState = 7, .jobReasons = {"job-canceled-by-user"}}};
  cups.answers["L-3"] = {base::fail("CUPS: No such file or directory")};
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(book.Open(draft("c"), [](std::uint64_t) { return true; }));
    book.Update(static_cast<std::uint64_t>(i), JobState::Sent, "", fmt::format("L-{}", i));
  }
  {
    // The follower uses the book and the script, so it lives in an inner block and is gone before
    // the final states are read.
    JobFollower follower(book, cups.ask(), {.every = 10ms, .limit = 300ms});
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(follower.Follow(static_cast<std::uint64_t>(i), fmt::format("L-{}", i)));
    ASSERT_TRUE(test::eventually([&] { return book.Find(1)->State == JobState::Done; }));
    // Past its time a job is asked about no more.
    ASSERT_TRUE(test::eventually([&] {
      // More than one question shows that an error does not end the following. A count that stands
      // still for 50 ms, five intervals, shows that the 300 ms limit did.
      const int before = cups.times("L-3");
      std::this_thread::sleep_for(50ms);
      return before > 1 && cups.times("L-3") == before;
    }));
    // L-1 ends with its fourth answer and L-2 with its first. Further questions would still get an
    // answer, so the exact counts prove that an ended job is left alone.
    EXPECT_EQ(cups.times("L-1"), 4);
    EXPECT_EQ(cups.times("L-2"), 1);
  }
  EXPECT_EQ(book.Find(2)->State, JobState::Failed);
  EXPECT_EQ(book.Find(2)->Detail, "job-canceled-by-user");
  // CUPS could not be asked: the job stays as lp left it.
  EXPECT_EQ(book.Find(3)->State, JobState::Sent);
  std::vector<std::string> first;
  for (const auto& line : reports.lines()) {
    if (line.starts_with("1 ") && !line.starts_with("1 queued")) first.push_back(line);
  }
  // Going back from waiting to sent clears the detail but keeps the CUPS job.
  EXPECT_EQ(first, (std::vector<std::string>{"1 sent  L-1", "1 waiting Out of labels L-1", "1 sent  L-1",
                                             "1 done  L-1"}));
}

TEST(JobFollower, TakesNoMoreThanItsCapacityAndNeverWaits) {
  JobBook book;
  ScriptedCups cups;
  // With an hour as interval and limit, no job reaches its time limit and frees its place while
  // the loop fills the follower. It also means that the test ends promptly only if the destructor
  // does not wait out the interval.
  JobFollower follower(book, cups.ask(), {.every = 1h, .limit = 1h});
  for (std::size_t i = 0; i < JobFollower::capacity; ++i) EXPECT_TRUE(follower.Follow(i + 1, "L-1"));
  // The job that finds no place is refused through the return value, without blocking the caller.
  EXPECT_FALSE(follower.Follow(999, "L-1"));
}

}  // namespace
}  // namespace tankwright::printing
