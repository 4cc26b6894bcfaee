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

namespace tankwright::printing {

namespace asio = boost::asio;

using Jobs = asio::experimental::concurrent_channel<void(boost::system::error_code, PrintPayload)>;

// The worker blocks in lp, so it gets a thread and an io_context of its own
// instead of a thread of the server's pool.
struct Queue::State {
  explicit State(Job run) : job(std::move(run)), jobs(io, capacity) {}

  asio::io_context io;
  Job job;
  Jobs jobs;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::jthread thread;
};

namespace {

void runOne(const Queue::Job& job, const PrintPayload& payload) {
  const PrintMetadata& meta = payload.MetaData;
  try {
    if (const auto done = job(payload); !done) {
      base::log("ERROR: print job failed (template={} printer={} size={}x{}): {}", meta.Template, meta.Printer,
                meta.LabelWidth, meta.LabelHeight, done.error());
    } else {
      base::log("INFO: print job done (template={} printer={} size={}x{})", meta.Template, meta.Printer,
                meta.LabelWidth, meta.LabelHeight);
    }
  } catch (const std::exception& fault) {
    base::log("ERROR: print job panicked (template={} printer={}): {}", meta.Template, meta.Printer, fault.what());
  } catch (...) {
    base::log("ERROR: print job panicked (template={} printer={}): unknown exception", meta.Template, meta.Printer);
  }
}

asio::awaitable<void> worker(Jobs& jobs, const Queue::Job& job) {
  for (;;) {
    auto [error, payload] = co_await jobs.async_receive(asio::as_tuple(asio::use_awaitable));
    if (error) co_return;
    runOne(job, payload);
  }
}

}  // namespace

Queue::Queue(CupsOptions options)
    : Queue(Job([options = std::move(options)](const PrintPayload& payload) { return doPrint(payload, options); })) {}

Queue::Queue(Job job) : state_(std::make_unique<State>(std::move(job))) {
  asio::co_spawn(state_->io, worker(state_->jobs, state_->job), asio::detached);
  state_->thread = std::jthread([state = state_.get()] { state->io.run(); });
}

Queue::~Queue() {
  // The job in progress ends first: run() returns only between handlers.
  state_->io.stop();
  state_->thread.join();
}

bool Queue::Enqueue(PrintPayload payload) {
  if (state_->jobs.try_send(boost::system::error_code(), std::move(payload))) return true;
  base::log("ERROR: print queue is full, dropping job");
  return false;
}

}  // namespace tankwright::printing
