#include "web/websocket/handler.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include "base/logger.hpp"
#include "web/websocket/live_channel.hpp"

namespace tankwright::web::websocket {

namespace asio = boost::asio;
namespace beast = boost::beast;

Handler::Handler(storage::Storage& store, Timing timing) : store(store), timing(timing) {}

void Handler::Stop() {
  if (channel_) channel_->stop();
}

// Messages come only from requests, which start after Start: the channel
// is set by then.
void Handler::Publish(FrameKind kind, std::string_view message) {
  if (channel_) channel_->publish(kind, message);
}

void Handler::Start(const asio::any_io_executor& executor) { channel_ = LiveChannel::start(store, executor, timing); }

asio::awaitable<void> Handler::HandleWebSocket(asio::ip::tcp::socket socket,
                                               beast::http::request<beast::http::string_body> req,
                                               std::string peer, std::string early) {
  beast::websocket::stream<asio::ip::tcp::socket> ws(std::move(socket));
  ws.set_option(beast::websocket::stream_base::decorator([](beast::websocket::response_type& res) {
    res.erase(beast::http::field::server);
  }));
  auto [accept_error] = co_await ws.async_accept(req, asio::as_tuple(asio::use_awaitable));
  if (accept_error) {
    base::log("WebSocket upgrade failed: {}", accept_error.message());
    co_return;
  }
  base::log("WebSocket client connected: {}", peer);
  channel_->add(std::move(ws.next_layer()), std::move(peer), std::move(early));
}

}  // namespace tankwright::web::websocket
