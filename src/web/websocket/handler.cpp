#include "web/websocket/handler.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include "base/logger.hpp"
#include "web/websocket/handshake.hpp"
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
  if (req.version() == 11 && req.count(beast::http::field::host) != 0) {
    // The connection joins the channel before its answer leaves, so every
    // reading published once the client holds the answer reaches it.
    channel_->add(std::move(socket), std::move(peer), std::move(early),
                  handshakeAnswer(req[beast::http::field::sec_websocket_key]));
    co_return;
  }
  // The WebSocket library refuses these two with its own answer.
  beast::websocket::stream<asio::ip::tcp::socket> ws(std::move(socket));
  auto [error] = co_await ws.async_accept(req, asio::as_tuple(asio::use_awaitable));
  base::log("WebSocket upgrade failed: {}", error.message());
}

}  // namespace tankwright::web::websocket
