/*
 * Builds the cancellation tree from two parts: a stop source that records the state and runs the
 * children's callbacks, and a channel whose closing wakes waiting coroutines.
 */
#include "base/context.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tankwright::base {

namespace asio = boost::asio;

Context::Context(Private, const asio::any_io_executor& executor) : closed_(executor, 0) {}

std::shared_ptr<Context> Context::background(const asio::any_io_executor& executor) {
  return std::make_shared<Context>(Private{}, executor);
}

std::shared_ptr<Context> Context::child() {
  auto made = std::make_shared<Context>(Private{}, closed_.get_executor());
  // The callback is stored inside the child, so a shared pointer in it would keep the child alive
  // through itself.
  std::weak_ptr<Context> weak = made;
  // Runs at once when this context is already cancelled.
  made->parent_link_.emplace(source_.get_token(), [weak] {
    if (auto alive = weak.lock()) alive->cancel();
  });
  return made;
}

void Context::cancel() {
  // Only the first request returns true, so the channel is closed once however many callers
  // cancel.
  if (source_.request_stop()) closed_.close();
}

asio::awaitable<void> Context::done() {
  if (cancelled()) co_return;
  // With as_tuple the error from the closed channel arrives as a value instead of an exception.
  co_await closed_.async_receive(asio::as_tuple(asio::use_awaitable));
}

}  // namespace tankwright::base
