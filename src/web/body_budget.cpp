/*
 * Bounds the memory that request bodies hold together. A BodyBudget is the shared count, and each
 * BodyShare records what one body has taken from it. readBody raises the share after every read
 * and gives up with overBodyBound when the budget refuses. busyAnswer makes the 503 for a client
 * to try again, and drainUntilClosed ends a connection while the client may still be sending.
 */
#include "web/body_budget.hpp"

#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/read.hpp>

#include "response/write_json.hpp"

namespace tankwright::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Errors come back as values beside the result instead of being thrown.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

class BoundCategory final : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "body bound"; }
  std::string message(int) const override { return "the bodies in flight hold all they may"; }
};

const BoundCategory bound_category;

}  // namespace

bool BodyBudget::take(std::size_t bytes) noexcept {
  auto held = held_.load(std::memory_order_relaxed);
  do {
    // Subtracting avoids the overflow that held + bytes could have; held never passes bound_
    // through here. With a bound of 100 and 70 held, 40 is refused and 30 fits.
    if (bytes > bound_ - held) return false;
  } while (!held_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
  return true;
}

void BodyBudget::give(std::size_t bytes) noexcept { held_.fetch_sub(bytes, std::memory_order_relaxed); }

bool BodyShare::growTo(std::size_t size) noexcept {
  if (size <= bytes_) return true;
  // Only the difference is taken: a share of 30 growing to 50 asks for 20.
  if (budget_->take(size - bytes_)) {
    bytes_ = size;
    return true;
  }
  // A refused share gives back all it had, leaving room for other bodies; zeroing bytes_ keeps it
  // from being returned twice.
  budget_->give(bytes_);
  bytes_ = 0;
  return false;
}

// The value is 1 because 0 would read as no error.
boost::system::error_code overBodyBound() noexcept { return {1, bound_category}; }

asio::awaitable<boost::system::error_code> readBody(asio::ip::tcp::socket& socket, beast::flat_buffer& buffer,
                                                    RequestParser& parser, BodyShare& share) {
  // Each read takes all it finds.
  parser.eager(true);
  while (!parser.is_done()) {
    auto [error, used] = co_await http::async_read_some(socket, buffer, parser, use_tuple);
    // Checked before the read's own error, as a read that fails may still have added to the body.
    if (!share.growTo(parser.get().body().size())) {
      // Swapping frees the memory at once, where clear() could keep the capacity.
      std::string().swap(parser.get().body());
      co_return overBodyBound();
    }
    if (error) co_return error;
  }
  co_return boost::system::error_code{};
}

WireResponse busyAnswer(unsigned version) {
  auto w = response::ErrorJSON(503, "server busy, try again");
  w.set_header("Retry-After", "1");
  return toWire(std::move(w), version, false, false);
}

asio::awaitable<void> drainUntilClosed(asio::ip::tcp::socket& socket, beast::flat_buffer& buffer) {
  // Sending ends first, so the client sees the end of the answer. Reading on matters because
  // closing with unread bytes can reset the connection and cost the client that answer.
  boost::system::error_code ignored;
  socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  buffer.clear();
  while (true) {
    // Nothing is committed to the buffer, so each read overwrites the last and memory stays
    // bounded however much arrives.
    auto [error, dropped] = co_await socket.async_read_some(buffer.prepare(beast::read_size(buffer, 65536)), use_tuple);
    if (error) co_return;
  }
}

}  // namespace tankwright::web
