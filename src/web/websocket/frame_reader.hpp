#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tankwright::web::websocket {

// What a client's frames ask of the server. Data messages ask nothing: they
// are read and thrown away.
struct ClientEvent {
  enum class Kind { ping, pong, close, protocol_error };
  Kind kind;
  std::string payload;                // a ping's payload, to go back in the pong
  std::optional<std::uint16_t> code;  // a close's status code, when it had one
  std::string_view error;             // what was wrong, for a protocol error
};

// Reads the frames a client sends, from bytes as they arrive in pieces of
// any size. Checks what a server must check (masking, opcodes, reserved
// bits, control frame rules, fragmentation, close codes) and keeps only the
// payloads of control frames, so a message of any size costs no memory.
class FrameReader {
 public:
  // Consumes bytes from the front of input until one event is complete, and
  // returns it; nothing when input ran out first. After a close or a
  // protocol error the reader is done and reads nothing more.
  std::optional<ClientEvent> next(std::string_view& input);

  bool done() const noexcept { return done_; }

 private:
  std::optional<ClientEvent> fail(std::string_view error);
  std::optional<ClientEvent> headerComplete();
  std::optional<ClientEvent> controlComplete();

  std::array<unsigned char, 14> header_{};
  std::size_t have_ = 0;   // header bytes so far
  std::size_t need_ = 2;   // header bytes this frame has in all
  bool inPayload_ = false;
  std::uint64_t remaining_ = 0;  // payload bytes still to come
  std::uint64_t offset_ = 0;     // payload bytes so far (for the mask)
  std::string control_;          // a control frame's payload, unmasked
  bool messageOpen_ = false;     // a fragmented data message awaits continuation
  bool done_ = false;
};

}  // namespace tankwright::web::websocket
