#pragma once

#include <memory>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "base/context.hpp"

namespace tankwright::app {

// The program's root cancellation, bound to SIGINT and SIGTERM. The first
// signal cancels it; further signals have no effect until stop() removes the
// handling, after which the system's default action applies again.
class RootContext {
 public:
  explicit RootContext(boost::asio::io_context& io);

  const std::shared_ptr<base::Context>& context() const noexcept { return ctx_; }

  // Cancels the context and removes the signal handling. Safe to call more
  // than once and from any thread.
  void stop();

 private:
  std::shared_ptr<base::Context> ctx_;
  std::mutex mu_;
  boost::asio::signal_set signals_;
};

}  // namespace tankwright::app
