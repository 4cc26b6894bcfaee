/*
 * Sends head and body as one buffer sequence, without joining them in a new string; wire and
 * socket are held by reference and must outlive the coroutine.
 */
#include "web/write_answer.hpp"

#include <array>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>

namespace tankwright::web {

namespace asio = boost::asio;

asio::awaitable<std::tuple<boost::system::error_code, std::size_t>> writeAnswer(asio::ip::tcp::socket& socket,
                                                                               const WireResponse& wire) {
  const std::array buffers{asio::buffer(wire.head), asio::buffer(wire.body)};
  const std::size_t total = wire.head.size() + wire.body.size();
  boost::system::error_code error;
  const std::size_t sent = socket.send(buffers, 0, error);
  // A full send buffer is no failure: sent is then 0 and the whole answer goes to the asynchronous
  // write.
  if (error == asio::error::would_block || error == asio::error::try_again) error = {};
  if (error || sent == total) co_return std::tuple{error, sent};
  boost::beast::buffers_suffix rest(buffers);
  // With a 200-byte head and 250 bytes sent, this skips the head and 50 body bytes.
  rest.consume(sent);
  auto [rest_error, rest_sent] = co_await asio::async_write(socket, rest, asio::as_tuple(asio::use_awaitable));
  co_return std::tuple{rest_error, sent + rest_sent};
}

}  // namespace tankwright::web
