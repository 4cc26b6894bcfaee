/*
 * Packs payloads into complete frames; the close and ping frames go through the same function.
 */
#include "web/websocket/frame.hpp"

namespace tankwright::web::websocket {

Frame makeFrame(Opcode opcode, std::string_view payload) {
  std::string bytes;
  const std::uint64_t size = payload.size();
  // Sizes below 126 fit in the second header byte; larger ones put 126 or 127 there and add 2 or 8
  // length bytes.
  const std::size_t extra = size < 126 ? 0 : size <= 0xFFFF ? 2 : 8;
  bytes.reserve(2 + extra + payload.size());
  bytes.push_back(static_cast<char>(0x80 | static_cast<std::uint8_t>(opcode)));
  if (extra == 0) {
    bytes.push_back(static_cast<char>(size));
  } else {
    bytes.push_back(static_cast<char>(extra == 2 ? 126 : 127));
    // Highest byte first: 300 is sent as 126, 0x01, 0x2C.
    for (std::size_t i = extra; i-- > 0;) bytes.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
  }
  bytes.append(payload);
  return std::make_shared<const std::string>(std::move(bytes));
}

Frame closeReply(std::optional<std::uint16_t> code) {
  if (!code) return makeFrame(Opcode::close, {});
  // Also highest byte first: 1002 becomes 0x03, 0xEA.
  const char payload[2] = {static_cast<char>(*code >> 8), static_cast<char>(*code & 0xFF)};
  return makeFrame(Opcode::close, std::string_view(payload, 2));
}

const Frame& pingFrame() {
  static const Frame frame = makeFrame(Opcode::ping, {});
  return frame;
}

}  // namespace tankwright::web::websocket
