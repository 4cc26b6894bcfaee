/*
 * Builds the answer as one shared, immutable string: the accept value computed from the client's
 * key goes between fixed header text, and the closing blank line ends the header, so WebSocket
 * frames can follow directly.
 */
#include "web/websocket/handshake.hpp"

#include <memory>
#include <string>

#include <boost/beast/version.hpp>
#include <boost/beast/websocket/detail/hybi13.hpp>

namespace tankwright::web::websocket {

Frame handshakeAnswer(std::string_view key) {
  boost::beast::websocket::detail::sec_ws_accept_type accept;
  boost::beast::websocket::detail::make_sec_ws_accept(accept, key);
  std::string answer =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: upgrade\r\nSec-WebSocket-Accept: ";
  answer.append(accept.data(), accept.size());
  answer += "\r\nServer: " BOOST_BEAST_VERSION_STRING "\r\n\r\n";
  return std::make_shared<const std::string>(std::move(answer));
}

}  // namespace tankwright::web::websocket
