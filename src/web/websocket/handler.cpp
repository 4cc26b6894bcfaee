#include "web/websocket/handler.hpp"

#include <memory>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include "base/logger.hpp"
#include "web/websocket/events.hpp"

namespace tankwright::web::websocket {

namespace asio = boost::asio;
namespace beast = boost::beast;

namespace {

using Socket = beast::websocket::stream<beast::tcp_stream>;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// What the connection's sender is asked to do next.
struct SendSample {
  storage::LatestSampleRef sample;
};
struct SendUpdate {};
struct SendPing {};
struct ReadingEnded {};
using Task = std::variant<SendSample, SendUpdate, SendPing, ReadingEnded>;

// Hands tasks to the one sender. Unbuffered: whoever hands over waits until
// the sender takes it, so a slow connection holds at most one task per source
// and the hub's queues fill (and drop) behind it.
using Outbox = asio::experimental::concurrent_channel<void(boost::system::error_code, Task)>;

// Everything the connection's tasks share; alive until the last one ends.
struct Connection {
  Connection(beast::tcp_stream stream, const asio::any_io_executor& executor)
      : ws(std::move(stream)), deadline(executor), ticker(executor), outbox(executor, 0) {}
  Socket ws;
  asio::steady_timer deadline;
  asio::steady_timer ticker;
  Outbox outbox;
};

// Reads and throws away what the client sends, in pieces, so a message of
// any size costs no memory. Control frames (pings, pongs, close) are handled
// inside these reads. The pieces are small: the scratch lives in the
// coroutine's frame for as long as the connection does, and clients send
// next to nothing.
asio::awaitable<void> readAndDiscard(std::shared_ptr<Connection> conn) {
  char scratch[512];
  while (true) {
    auto [error, n] = co_await conn->ws.async_read_some(asio::buffer(scratch), use_tuple);
    if (error) break;
  }
  co_await conn->outbox.async_send(boost::system::error_code{}, Task{ReadingEnded{}}, use_tuple);
}

// Reading counts as ended once the read deadline passes (pongs move it):
// the sender then says goodbye and closes the connection.
asio::awaitable<void> watchDeadline(std::shared_ptr<Connection> conn) {
  while (true) {
    auto [error] = co_await conn->deadline.async_wait(use_tuple);
    if (!error || conn->deadline.expiry() <= asio::steady_timer::clock_type::now()) break;
    if (!beast::get_lowest_layer(conn->ws).socket().is_open()) co_return;
  }
  co_await conn->outbox.async_send(boost::system::error_code{}, Task{ReadingEnded{}}, use_tuple);
}

// Moves what one hub queue delivers to the sender, one at a time. These
// receives are never cancelled: in this Boost version a cancelled receive on
// an empty channel makes the next offers into it fail.
template <class Queue, class MakeTask>
asio::awaitable<void> forward(std::shared_ptr<Connection> conn, std::shared_ptr<Queue> queue, MakeTask make) {
  while (true) {
    auto received = co_await queue->async_receive(use_tuple);
    if (std::get<0>(received)) break;  // unsubscribed
    auto [error] = co_await conn->outbox.async_send(boost::system::error_code{}, std::apply(make, received),
                                                    use_tuple);
    if (error) break;
  }
}

asio::awaitable<void> tick(std::shared_ptr<Connection> conn, std::chrono::milliseconds interval) {
  while (true) {
    auto [error] = co_await conn->ticker.async_wait(use_tuple);
    if (error) break;
    conn->ticker.expires_at(conn->ticker.expiry() + interval);
    auto [send_error] = co_await conn->outbox.async_send(boost::system::error_code{}, Task{SendPing{}}, use_tuple);
    if (send_error) break;
  }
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
  conn->ticker.expires_after(timing.ping_interval);
  asio::co_spawn(executor, watchDeadline(conn), asio::detached);
  asio::co_spawn(executor, readAndDiscard(conn), asio::detached);
  asio::co_spawn(executor,
                 forward(conn, latestSampleSub,
                         [](boost::system::error_code, storage::LatestSampleRef s) { return Task{SendSample{std::move(s)}}; }),
                 asio::detached);
  asio::co_spawn(executor,
                 forward(conn, measurementUpdateSub, [](boost::system::error_code) { return Task{SendUpdate{}}; }),
                 asio::detached);
  asio::co_spawn(executor, tick(conn, timing.ping_interval), asio::detached);

  conn->ws.text(true);
  while (true) {
    auto [error, task] = co_await conn->outbox.async_receive(use_tuple);
    if (error || std::holds_alternative<ReadingEnded>(task)) {
      base::log("WebSocket client disconnected: {}", peer);
      break;
    }
    if (const auto* sample = std::get_if<SendSample>(&task)) {
      const auto message = sampleDataMessage(CopyToWsEventSampleData(*sample->sample));
      auto [send_error, n] = co_await conn->ws.async_write(asio::buffer(message), use_tuple);
      if (send_error) {
        base::log("Failed to send update: {}", send_error.message());
        break;
      }
    } else if (std::holds_alternative<SendUpdate>(task)) {
      const auto message = dbUpdatedMessage();
      auto [send_error, n] = co_await conn->ws.async_write(asio::buffer(message), use_tuple);
      if (send_error) break;
    } else {
      auto [ping_error] = co_await conn->ws.async_ping({}, use_tuple);
      if (ping_error) break;
    }
  }

  conn->ticker.cancel();
  store.UnsubscribeMeasurementUpdateSubscriber(measurementUpdateSub);
  store.UnsubscribeForLatestSample(latestSampleSub);
  // Whoever still waits to hand over a task gives up.
  conn->outbox.cancel();
  conn->outbox.close();
  conn->ws.control_callback();
  // Closed at once, without a closing handshake; the reader's read then fails.
  boost::system::error_code close_error;
  beast::get_lowest_layer(conn->ws).socket().close(close_error);
  if (close_error) base::log("Error closing WebSocket connection: {}", close_error.message());
  conn->deadline.cancel();
}

}  // namespace tankwright::web::websocket
