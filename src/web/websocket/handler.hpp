#pragma once

#include <chrono>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "storage/storage.hpp"

namespace tankwright::web::websocket {

struct Timing {
  std::chrono::milliseconds ping_interval{30'000};
  // Moved forward by every pong; a peer silent for this long is dropped.
  std::chrono::milliseconds read_deadline{60'000};
};

// Streams readings ("sample_data") and log changes ("db_updated") to one
// browser for as long as its connection lives.
class Handler {
 public:
  Handler(storage::Storage& store, Timing timing) : store(store), timing(timing) {}

  // Completes the handshake of a request that passed checkUpgrade and runs
  // the connection to its end. peer is "ip:port" for the log lines.
  boost::asio::awaitable<void> HandleWebSocket(boost::beast::tcp_stream stream,
                                               boost::beast::http::request<boost::beast::http::string_body> req,
                                               std::string peer);

 private:
  storage::Storage& store;
  Timing timing;
};

}  // namespace tankwright::web::websocket
