#pragma once

#include <string_view>

#include "web/websocket/frame.hpp"

namespace tankwright::web::websocket {

// The "101 Switching Protocols" answer to a handshake that passed
// checkUpgrade, byte for byte as the WebSocket library writes it (including
// its Server field); key is the client's Sec-WebSocket-Key.
Frame handshakeAnswer(std::string_view key);

}  // namespace tankwright::web::websocket
