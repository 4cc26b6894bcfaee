/*
 * Runs print jobs one after another on a thread of their own. Enqueue and Submit put an entry into
 * a bounded channel without waiting; the worker coroutine receives it and runOne calls the job
 * function. Submit also opens a record in the job book, which runOne moves through its states and
 * the follower, where there is one, carries on after "sent". All of this shares the State object,
 * so the thread must have ended before State is destroyed.
 */
#include "printing/queue.hpp"

#include <exception>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/logger.hpp"
#include "printing/do_print.hpp"
#include "printing/job_follower.hpp"

namespace tankwright::printing {

namespace asio = boost::asio;

namespace {

// A job and its id in the book (0: not in the book).
struct Entry {
  std::uint64_t id = 0;
  PrintPayload payload;
};

using JobChannel = asio::experimental::concurrent_channel<void(boost::system::error_code, Entry)>;

}  // namespace

// The worker blocks in lp, so it gets a thread and an io_context of its own
// instead of a thread of the server's pool.
struct Queue::State {
  // The running job has already left the channel, so capacity counts only the waiting ones.
  explicit State(Job run) : job(std::move(run)), jobs(io, capacity) {}

  asio::io_context io;
  Job job;
  JobChannel jobs;
  // Declared before follower, which keeps a reference to it, and so destroyed after it.
  JobBook book;
  // Only for jobs that really went to CUPS.
  std::unique_ptr<JobFollower> follower;
  // Keeps run() from returning while the io_context has nothing to do.
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::jthread thread;
};

namespace {

// Catches whatever the job throws: an exception that got out would end the worker coroutine, and
// no later job would run.
void runOne(Queue::State& state, const Entry& entry) {
  const PrintMetadata& meta = entry.payload.MetaData;
  JobBook& book = state.book;
  book.Update(entry.id, JobState::Printing, {});
  try {
    auto done = state.job(entry.payload);
    if (!done) {
      base::log("ERROR: print job failed (template={} printer={} size={}x{}): {}", meta.Template, meta.Printer,
                meta.LabelWidth, meta.LabelHeight, done.error());
      book.Update(entry.id, JobState::Failed, done.error().message());
      return;
    }
    base::log("INFO: print job done (template={} printer={} size={}x{})", meta.Template, meta.Printer,
              meta.LabelWidth, meta.LabelHeight);
    // Sent is written before the follower learns of the job; the other way round it could
    // overwrite a newer state such as Done.
    book.Update(entry.id, JobState::Sent, {}, *done);
    // Without a CUPS job id there is nothing to ask about: the job stays "sent".
    if (entry.id != 0 && !done->empty() && state.follower) state.follower->Follow(entry.id, std::move(*done));
  } catch (const std::exception& fault) {
    base::log("ERROR: print job panicked (template={} printer={}): {}", meta.Template, meta.Printer, fault.what());
    book.Update(entry.id, JobState::Failed, fault.what());
  } catch (...) {
    base::log("ERROR: print job panicked (template={} printer={}): unknown exception", meta.Template, meta.Printer);
    book.Update(entry.id, JobState::Failed, "unknown exception");
  }
}

asio::awaitable<void> worker(Queue::State& state) {
  for (;;) {
    // as_tuple returns the error as a value instead of throwing it, so a closed channel ends the
    // loop quietly.
    auto [error, entry] = co_await state.jobs.async_receive(asio::as_tuple(asio::use_awaitable));
    if (error) co_return;
    runOne(state, entry);
  }
}

}  // namespace

Queue::Queue(CupsOptions options)
    : Queue(Job([options = std::move(options)](const PrintPayload& payload) { return doPrint(payload, options); })) {
  // The worker thread is already running here, but it reads follower only after a job, and none
  // can be queued before this constructor returns.
  state_->follower = std::make_unique<JobFollower>(state_->book);
}

Queue::Queue(Job job) : state_(std::make_unique<State>(std::move(job))) {
  // co_spawn only schedules the worker; its loop starts when the thread below calls run().
  asio::co_spawn(state_->io, worker(*state_), asio::detached);
  state_->thread = std::jthread([state = state_.get()] { state->io.run(); });
}

Queue::~Queue() {
  // The job in progress ends first: run() returns only between handlers.
  state_->io.stop();
  // The thread uses State through a raw pointer, so it has to be out of run() before state_ goes.
  state_->thread.join();
}

bool Queue::Enqueue(PrintPayload payload) {
  // Id 0 marks a job without a record in the book, which the follower is never given.
  if (state_->jobs.try_send(boost::system::error_code(), Entry{0, std::move(payload)})) return true;
  base::log("ERROR: print queue is full, dropping job");
  return false;
}

std::optional<PrintJob> Queue::Submit(PrintPayload payload, std::string measurementId) {
  PrintJob job;
  // These values are copied because the payload itself moves into the channel below.
  job.Template = payload.MetaData.Template;
  job.MeasurementId = std::move(measurementId);
  job.Customer = payload.Overwrite.Customer;
  job.Printer = payload.MetaData.Printer;
  return state_->book.Open(std::move(job), [&](std::uint64_t id) {
    // The id travels with the payload, so the worker's updates reach the record opened here. False
    // tells Open that the job was not queued.
    if (state_->jobs.try_send(boost::system::error_code(), Entry{id, std::move(payload)})) return true;
    base::log("ERROR: print queue is full, dropping job");
    return false;
  });
}

JobBook& Queue::Jobs() { return state_->book; }

}  // namespace tankwright::printing
