#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

namespace tankwright::base {

// A cancellation signal handed down a tree of tasks. Cancelling a context
// cancels every context derived from it; a task waiting in done() wakes at
// once. Safe to cancel and watch from any thread.
class Context : public std::enable_shared_from_this<Context> {
  struct Private {};

 public:
  // The text of the error that a task returns when it ended by cancellation.
  static constexpr std::string_view canceled_text = "context canceled";

  Context(Private, const boost::asio::any_io_executor& executor);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // A context that is cancelled only by its own cancel().
  static std::shared_ptr<Context> background(const boost::asio::any_io_executor& executor);

  // A context cancelled by its own cancel() or by this one's.
  std::shared_ptr<Context> child();

  // Idempotent.
  void cancel();
  bool cancelled() const noexcept { return source_.stop_requested(); }

  // Completes when the context is cancelled (at once if it already is). When
  // the wait itself is cancelled, as the losing branch of `a || b`, it
  // completes too: the caller looks at which branch won.
  boost::asio::awaitable<void> done();

 private:
  std::stop_source source_;
  // Never sent on; closing it wakes every receiver, present and future.
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> closed_;
  std::optional<std::stop_callback<std::function<void()>>> parent_link_;
};

}  // namespace tankwright::base
