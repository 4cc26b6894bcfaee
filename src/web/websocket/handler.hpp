#pragma once

#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "storage/storage.hpp"
#include "web/websocket/outbox.hpp"
#include "web/websocket/timing.hpp"

namespace tankwright::web::websocket {

class LiveChannel;

// Turns requests for /api/ws into live connections: readings
// ("sample_data") and log changes ("db_updated") for as long as each lives.
class Handler {
 public:
  Handler(storage::Storage& store, Timing timing);

  // Subscribes the live channel to the hub; before any HandleWebSocket.
  void Start(const boost::asio::any_io_executor& executor);
  // Unsubscribes it again, while the hub still exists; connections already
  // open carry on.
  void Stop();

  // Completes the handshake of a request that passed checkUpgrade and hands
  // the connection to the live channel. peer is "ip:port" for the log
  // lines; early holds what the client sent behind its request.
  boost::asio::awaitable<void> HandleWebSocket(boost::asio::ip::tcp::socket socket,
                                               boost::beast::http::request<boost::beast::http::string_body> req,
                                               std::string peer, std::string early);

  // Sends one message to every open connection (see LiveChannel::publish);
  // nothing before Start.
  void Publish(FrameKind kind, std::string_view message);

 private:
  storage::Storage& store;
  Timing timing;
  std::shared_ptr<LiveChannel> channel_;
};

}  // namespace tankwright::web::websocket
