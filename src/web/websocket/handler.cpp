#include "web/websocket/handler.hpp"

#include <memory>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "base/logger.hpp"
#include "web/websocket/events.hpp"

namespace tankwright::web::websocket {

namespace asio = boost::asio;
namespace beast = boost::beast;
using namespace asio::experimental::awaitable_operators;

namespace {

using Socket = beast::websocket::stream<beast::tcp_stream>;
using DoneSignal = asio::experimental::concurrent_channel<void(boost::system::error_code)>;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Everything the connection's tasks share; alive until the last one ends.
struct Connection {
  Connection(beast::tcp_stream stream, const asio::any_io_executor& executor)
      : ws(std::move(stream)), deadline(executor), done(executor, 1) {}
  Socket ws;
  asio::steady_timer deadline;
  DoneSignal done;
};

// Reads and throws away what the client sends, in pieces, so a message of
// any size costs no memory. Control frames (pings, pongs, close) are handled
// inside these reads.
asio::awaitable<void> readAndDiscard(std::shared_ptr<Connection> conn) {
  char scratch[4096];
  while (true) {
    auto [error, n] = co_await conn->ws.async_read_some(asio::buffer(scratch), use_tuple);
    if (error) break;
  }
  conn->done.try_send(boost::system::error_code{});
}

// Closes the connection once the read deadline passes; pongs move it.
asio::awaitable<void> watchDeadline(std::shared_ptr<Connection> conn) {
  while (true) {
    auto [error] = co_await conn->deadline.async_wait(use_tuple);
    if (!error || conn->deadline.expiry() <= asio::steady_timer::clock_type::now()) break;
    if (!beast::get_lowest_layer(conn->ws).socket().is_open()) co_return;
  }
  boost::system::error_code ignored;
  beast::get_lowest_layer(conn->ws).socket().close(ignored);
}

}  // namespace

asio::awaitable<void> Handler::HandleWebSocket(beast::tcp_stream stream,
                                               beast::http::request<beast::http::string_body> req,
                                               std::string peer) {
  const auto executor = stream.get_executor();
  auto conn = std::make_shared<Connection>(std::move(stream), executor);
  beast::get_lowest_layer(conn->ws).expires_never();
  conn->ws.set_option(beast::websocket::stream_base::timeout{
      beast::websocket::stream_base::none(), beast::websocket::stream_base::none(), false});
  conn->ws.set_option(beast::websocket::stream_base::decorator([](beast::websocket::response_type& res) {
    res.erase(beast::http::field::server);
  }));
  auto [accept_error] = co_await conn->ws.async_accept(req, use_tuple);
  if (accept_error) {
    base::log("WebSocket upgrade failed: {}", accept_error.message());
    co_return;
  }

  base::log("WebSocket client connected: {}", peer);
  auto latestSampleSub = std::make_shared<storage::LatestSampleQueue>(executor, 10);
  store.SubscribeForLatestSample(latestSampleSub);
  auto measurementUpdateSub = std::make_shared<storage::MeasurementUpdateQueue>(executor, 10);
  store.SubscribeMeasurementUpdateSubscriber(measurementUpdateSub);

  conn->deadline.expires_after(timing.read_deadline);
  const auto read_deadline = timing.read_deadline;
  conn->ws.control_callback([conn = conn.get(), read_deadline](beast::websocket::frame_type kind, beast::string_view) {
    if (kind == beast::websocket::frame_type::pong) conn->deadline.expires_after(read_deadline);
  });
  asio::steady_timer ticker(executor, timing.ping_interval);
  asio::co_spawn(executor, watchDeadline(conn), asio::detached);
  asio::co_spawn(executor, readAndDiscard(conn), asio::detached);

  conn->ws.text(true);
  while (true) {
    auto next = co_await (conn->done.async_receive(use_tuple) || latestSampleSub->async_receive(use_tuple) ||
                          measurementUpdateSub->async_receive(use_tuple) || ticker.async_wait(use_tuple));
    if (next.index() == 0) {
      base::log("WebSocket client disconnected: {}", peer);
      break;
    }
    if (next.index() == 1) {
      auto [error, sample] = std::get<1>(next);
      if (error || !sample) break;
      const auto message = sampleDataMessage(CopyToWsEventSampleData(*sample));
      auto [send_error, n] = co_await conn->ws.async_write(asio::buffer(message), use_tuple);
      if (send_error) {
        base::log("Failed to send update: {}", send_error.message());
        break;
      }
    } else if (next.index() == 2) {
      auto [error] = std::get<2>(next);
      if (error) break;
      const auto message = dbUpdatedMessage();
      auto [send_error, n] = co_await conn->ws.async_write(asio::buffer(message), use_tuple);
      if (send_error) break;
    } else {
      ticker.expires_at(ticker.expiry() + timing.ping_interval);
      auto [ping_error] = co_await conn->ws.async_ping({}, use_tuple);
      if (ping_error) break;
    }
  }

  ticker.cancel();
  store.UnsubscribeMeasurementUpdateSubscriber(measurementUpdateSub);
  store.UnsubscribeForLatestSample(latestSampleSub);
  conn->ws.control_callback();
  // Closed at once, without a closing handshake; the reader's read then fails.
  boost::system::error_code close_error;
  beast::get_lowest_layer(conn->ws).socket().close(close_error);
  if (close_error) base::log("Error closing WebSocket connection: {}", close_error.message());
  conn->deadline.cancel();
}

}  // namespace tankwright::web::websocket
