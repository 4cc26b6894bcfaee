/*
 * Turns a client's byte stream into events in two alternating phases: header bytes gather in
 * header_ until need_ is reached, then payload bytes are counted off in remaining_. headerComplete
 * checks the frame and sets up the payload phase, and controlComplete turns a finished control
 * frame into an event. All progress lives in members, so a call may stop at any byte and the next
 * one resumes there. One event ends a call with the rest left in input, so the caller has to call
 * again until nothing comes back.
 */
#include "web/websocket/frame_reader.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace tankwright::web::websocket {

namespace {

constexpr unsigned char fin_bit = 0x80;
constexpr unsigned char reserved_bits = 0x70;
constexpr unsigned char mask_bit = 0x80;

// Status codes a peer may send in a close frame.
bool validCloseCode(std::uint16_t code) {
  // The gaps are deliberate: 1004 to 1006 and 1015 are reserved and must not appear in a frame.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

bool validUtf8(std::string_view text) {
  while (!text.empty()) {
    const auto c = base::decode_utf8(text);
    if (!c) return false;
    text.remove_prefix(c->length);
  }
  return true;
}

}  // namespace

std::optional<ClientEvent> FrameReader::fail(std::string_view error) {
  // The event keeps only a view of error, so the text has to outlive it; the callers here pass
  // literals.
  done_ = true;
  return ClientEvent{ClientEvent::Kind::protocol_error, {}, std::nullopt, error};
}

std::optional<ClientEvent> FrameReader::next(std::string_view& input) {
  while (!done_ && !input.empty()) {
    if (!inPayload_) {
      const std::size_t take = std::min(need_ - have_, input.size());
      std::copy_n(input.begin(), take, header_.begin() + have_);
      have_ += take;
      input.remove_prefix(take);
      // The second byte settles the header's size: two fixed bytes, the extended length, four mask
      // bytes. A length field of 126 gives 2 + 2 + 4 = 8; 127 gives 14, which just fills header_.
      if (have_ == 2) {
        const std::size_t length7 = header_[1] & 0x7F;
        need_ = 2 + (length7 == 126 ? 2 : length7 == 127 ? 8 : 0) + 4;
        if ((header_[1] & mask_bit) == 0) return fail("client frame not masked");
      }
      if (have_ < need_) continue;
      if (auto event = headerComplete()) return event;
      // A frame without payload has no further byte to wait for, so it completes right here, even
      // when input is now empty.
      if (remaining_ > 0) continue;
    } else {
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, input.size()));
      const std::uint8_t opcode = header_[0] & 0x0F;
      if (opcode >= 0x8) {
        // The mask is the header's last four bytes, and offset_ keeps its phase across calls:
        // after 5 earlier bytes the next one uses mask[5 % 4], that is mask[1].
        const unsigned char* mask = &header_[need_ - 4];
        for (std::size_t i = 0; i < take; ++i) {
          control_.push_back(static_cast<char>(static_cast<unsigned char>(input[i]) ^ mask[(offset_ + i) % 4]));
        }
      }
      offset_ += take;
      remaining_ -= take;
      input.remove_prefix(take);
      if (remaining_ > 0) continue;
    }
    // The frame is complete.
    inPayload_ = false;
    // Only the counters are reset: controlComplete still reads the opcode from header_.
    have_ = 0;
    need_ = 2;
    if ((header_[0] & 0x0F) >= 0x8) return controlComplete();
  }
  return std::nullopt;
}

std::optional<ClientEvent> FrameReader::headerComplete() {
  const bool fin = (header_[0] & fin_bit) != 0;
  const std::uint8_t opcode = header_[0] & 0x0F;
  if ((header_[0] & reserved_bits) != 0) return fail("reserved bits set");
  std::uint64_t length = header_[1] & 0x7F;
  if (length == 126) {
    length = (std::uint64_t{header_[2]} << 8) | header_[3];
  } else if (length == 127) {
    length = 0;
    for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | header_[i];
    if (length >> 63) return fail("payload length out of range");
  }
  switch (opcode) {
    case 0x0:
      if (!messageOpen_) return fail("continuation without a message");
      messageOpen_ = !fin;
      break;
    case 0x1:
    case 0x2:
      if (messageOpen_) return fail("new message inside a fragmented one");
      messageOpen_ = !fin;
      break;
    case 0x8:
    case 0x9:
    case 0xA:
      // Control frames leave messageOpen_ alone, so a ping may arrive between the fragments of a
      // message.
      if (!fin) return fail("fragmented control frame");
      if (length > 125) return fail("control frame too long");
      break;
    default:
      return fail("unknown opcode");
  }
  inPayload_ = true;
  remaining_ = length;
  offset_ = 0;
  control_.clear();
  return std::nullopt;
}

std::optional<ClientEvent> FrameReader::controlComplete() {
  switch (header_[0] & 0x0F) {
    case 0x9:
      return ClientEvent{ClientEvent::Kind::ping, std::move(control_), std::nullopt, {}};
    case 0xA:
      return ClientEvent{ClientEvent::Kind::pong, {}, std::nullopt, {}};
    default:
      break;
  }
  if (control_.size() == 1) return fail("close frame with a one-byte payload");
  std::optional<std::uint16_t> code;
  if (control_.size() >= 2) {
    // The code is big-endian: the bytes 0x03 0xE8 give 3 * 256 + 232 = 1000.
    code = static_cast<std::uint16_t>((static_cast<unsigned char>(control_[0]) << 8) |
                                      static_cast<unsigned char>(control_[1]));
    if (!validCloseCode(*code)) return fail("invalid close code");
    if (!validUtf8(std::string_view(control_).substr(2))) return fail("close reason not UTF-8");
  }
  done_ = true;
  return ClientEvent{ClientEvent::Kind::close, {}, code, {}};
}

}  // namespace tankwright::web::websocket
