/*
 * Checks how cancellation travels through a tree of `Context` objects: down to children and
 * grandchildren, never up to the parent. The tests race `done()` against a timer inside coroutines
 * on a single-threaded `io_context` and look at which side finished. Nothing proceeds until
 * `io.run()` is called, and it returns once no work is left, so a waiter that was not woken shows
 * up as a long run and a false result.
 */
#include "base/context.hpp"

#include <chrono>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

namespace tankwright::base {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;

// Waits for ctx or a long timer, whichever comes first; true when ctx won.
asio::awaitable<bool> cancelled_before_timeout(std::shared_ptr<Context> ctx) {
  asio::steady_timer timer(co_await asio::this_coro::executor, 30s);
  // The `||` operator cancels the loser and returns a variant whose index names the winner, 0
  // being the left side. `as_tuple` delivers the timer's error code as a value instead of throwing
  // it.
  auto winner = co_await (ctx->done() || timer.async_wait(asio::as_tuple(asio::use_awaitable)));
  co_return winner.index() == 0;
}

// Drives one coroutine to its end and returns its value. An exception is rethrown from the
// completion handler and so leaves through `io.run()`, before the empty `result` could be
// dereferenced. The `io_context` is stopped afterwards and needs `restart()` before it can be used
// again.
template <class T>
T run(asio::io_context& io, asio::awaitable<T> task) {
  std::optional<T> result;
  asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
    if (e) std::rethrow_exception(e);
    result = value;
  });
  io.run();
  return *result;
}

TEST(Context, CancellingWakesWaitersAtOnceAndReachesChildren) {
  asio::io_context io;
  auto root = Context::background(io.get_executor());
  auto child = root->child();
  auto grandchild = child->child();
  bool root_woke = false;
  bool grandchild_woke = false;
  asio::co_spawn(io, cancelled_before_timeout(root), [&](std::exception_ptr, bool won) { root_woke = won; });
  asio::co_spawn(io, cancelled_before_timeout(grandchild), [&](std::exception_ptr, bool won) { grandchild_woke = won; });
  // Cancelling from a timer lets both waiters suspend first, so this covers waking them and not
  // merely finding the context cancelled already.
  asio::steady_timer later(io, 10ms);
  later.async_wait([&](auto) { root->cancel(); });
  const auto start = std::chrono::steady_clock::now();
  io.run();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // not the 30 s timer
  EXPECT_TRUE(root_woke);
  EXPECT_TRUE(grandchild_woke);
  EXPECT_TRUE(child->cancelled());
}

TEST(Context, ChildCancelLeavesParentAlone) {
  asio::io_context io;
  auto root = Context::background(io.get_executor());
  auto child = root->child();
  child->cancel();
  child->cancel();  // twice is harmless
  EXPECT_TRUE(child->cancelled());
  EXPECT_FALSE(root->cancelled());
  // The waiter arrives after the cancel, so `done()` has to complete for latecomers as well.
  EXPECT_TRUE(run(io, cancelled_before_timeout(child)));
}

TEST(Context, ChildOfCancelledParentStartsCancelled) {
  asio::io_context io;
  auto root = Context::background(io.get_executor());
  root->cancel();
  auto child = root->child();
  EXPECT_TRUE(child->cancelled());
  EXPECT_TRUE(run(io, cancelled_before_timeout(child)));
}

TEST(Context, LosingTheRaceLeavesContextUsable) {
  asio::io_context io;
  auto ctx = Context::background(io.get_executor());
  // The context is a parameter and not a capture: the coroutine frame keeps its own copy of a
  // parameter, while captures live in the lambda object.
  auto timer_first = [](std::shared_ptr<Context> c) -> asio::awaitable<bool> {
    asio::steady_timer timer(co_await asio::this_coro::executor, 1ms);
    auto winner = co_await (c->done() || timer.async_wait(asio::as_tuple(asio::use_awaitable)));
    co_return winner.index() == 1;
  };
  EXPECT_TRUE(run(io, timer_first(ctx)));
  // The first run ended for lack of work, which leaves the `io_context` stopped. Without this the
  // next run would return at once with no result.
  io.restart();
  ctx->cancel();
  EXPECT_TRUE(run(io, cancelled_before_timeout(ctx)));
}

}  // namespace
}  // namespace tankwright::base
