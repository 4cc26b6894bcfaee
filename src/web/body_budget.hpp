#pragma once

#include <atomic>
#include <cstddef>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/system/error_code.hpp>

#include "web/dispatch.hpp"
#include "web/http_conversion.hpp"

namespace tankwright::web {

// The bytes the bodies of all requests in flight hold together, against a
// bound: however many clients send at once, their bodies never take more of
// the station's memory than that. Shared by the connections of one server;
// safe from any thread.
class BodyBudget {
 public:
  explicit BodyBudget(std::size_t bound) noexcept : bound_(bound) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // Takes bytes more; false, and nothing taken, when they would pass the
  // bound.
  bool take(std::size_t bytes) noexcept;
  void give(std::size_t bytes) noexcept;

 private:
  const std::size_t bound_;
  std::atomic<std::size_t> held_{0};
};

// One request's part of the budget: what its body holds so far. Given back
// when the share ends with its request, however it ends (answered, refused,
// or the client gone).
class BodyShare {
 public:
  explicit BodyShare(BodyBudget& budget) noexcept : budget_(&budget) {}
  ~BodyShare() { budget_->give(bytes_); }
  BodyShare(const BodyShare&) = delete;
  BodyShare& operator=(const BodyShare&) = delete;

  // Grows the share to size bytes. False when the budget cannot take them:
  // the share is then given back whole, for the request is refused.
  bool growTo(std::size_t size) noexcept;

 private:
  BodyBudget* budget_;
  std::size_t bytes_ = 0;
};

// The error of a request whose body the budget cannot take.
boost::system::error_code overBodyBound() noexcept;

// Reads the rest of a request whose header is read and whose body has its
// target's limit (limitBody), a read at a time; each read is counted against
// share as soon as the body holds it. overBodyBound() when the budget cannot
// take it: what the body held is dropped at once and the rest left unread.
boost::asio::awaitable<boost::system::error_code> readBody(boost::asio::ip::tcp::socket& socket,
                                                           boost::beast::flat_buffer& buffer, RequestParser& parser,
                                                           BodyShare& share);

// The answer to a request the budget refused: 503, to be sent again in a
// second; the connection ends after it.
WireResponse busyAnswer(unsigned version);

// After an answer that leaves part of a request unread: closes the sending
// side, then reads and drops what the client still sends until it closes
// its own side or the connection fails. Closing at once would reset a
// connection with unread bytes, and the reset may throw away the answer
// before the client reads it. A client that never stops sending is the
// connection watch's to close (keep the session in its body phase).
boost::asio::awaitable<void> drainUntilClosed(boost::asio::ip::tcp::socket& socket,
                                              boost::beast::flat_buffer& buffer);

}  // namespace tankwright::web
