#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tankwright::web::websocket {

// The bytes of one whole WebSocket frame as the server sends it (header and
// payload, never masked). Built once and shared, unchanged, by every
// connection that sends it.
using Frame = std::shared_ptr<const std::string>;

enum class Opcode : std::uint8_t { text = 0x1, close = 0x8, ping = 0x9, pong = 0xA };

// A single-frame message (FIN set) carrying payload.
Frame makeFrame(Opcode opcode, std::string_view payload);

// The close frame that answers a client's close: its status code echoed, or
// no payload when the client's close carried none.
Frame closeReply(std::optional<std::uint16_t> code);

// The empty ping the heartbeat sends.
const Frame& pingFrame();

}  // namespace tankwright::web::websocket
