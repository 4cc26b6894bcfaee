/*
 * Lets SIGINT, SIGTERM or stop() cancel one shared context.
 */
#include "app/root_context.hpp"

#include <csignal>

namespace tankwright::app {

RootContext::RootContext(boost::asio::io_context& io)
    : ctx_(base::Context::background(io.get_executor())), signals_(io, SIGINT, SIGTERM) {
  // Waits for one signal only; clearing the set ends the wait with an error, which skips the
  // cancel.
  signals_.async_wait([ctx = ctx_](const boost::system::error_code& error, int) {
    if (!error) ctx->cancel();
  });
}

void RootContext::stop() {
  ctx_->cancel();
  std::lock_guard lock(mu_);
  boost::system::error_code ignored;
  signals_.clear(ignored);
}

}  // namespace tankwright::app
