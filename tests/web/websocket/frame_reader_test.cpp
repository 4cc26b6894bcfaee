/*
 * Checks how the bytes a client sends are turned into events. clientFrame() builds the frames,
 * readAll() feeds them to a FrameReader in pieces of a chosen size, and describe() turns the
 * events into one line of text to compare. The reader keeps unfinished frames between calls, so
 * the same input must give the same events however it is cut. A close frame or a protocol error is
 * the last event that comes out.
 */
#include "web/websocket/frame_reader.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "client_frames.hpp"

namespace tankwright::web::websocket {
namespace {

using test::clientFrame;
using test::closePayload;
using Kind = ClientEvent::Kind;

// What the reader makes of input fed in pieces of at most piece bytes.
std::vector<ClientEvent> readAll(const std::string& input, std::size_t piece) {
  // next() takes what it reads off the front of part and returns nothing once it needs more bytes,
  // so the inner loop collects the events of one piece before the next is cut. piece must be at
  // least 1, or the outer loop would not advance.
  FrameReader reader;
  std::vector<ClientEvent> events;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    std::string_view part = std::string_view(input).substr(at, piece);
    while (auto event = reader.next(part)) events.push_back(std::move(*event));
  }
  return events;
}

// Events are written one after another with a blank behind each. A close without a code shows as
// "-", and a pong's payload is left out.
std::string describe(const std::vector<ClientEvent>& events) {
  std::string text;
  for (const auto& e : events) {
    switch (e.kind) {
      case Kind::ping: text += "ping(" + e.payload + ") "; break;
      case Kind::pong: text += "pong "; break;
      case Kind::close: text += "close(" + (e.code ? std::to_string(*e.code) : std::string("-")) + ") "; break;
      case Kind::protocol_error: text += "error(" + std::string(e.error) + ") "; break;
    }
  }
  return text;
}

TEST(FrameReader, DataIsDroppedAndControlFramesComeOutHoweverTheBytesAreCut) {
  // The lengths cover the three header forms: 5 bytes fit the short one, 200 need two length bytes
  // and 70000 need eight. The ping stands between the two halves of a fragmented message, which is
  // allowed for control frames and must not end the message.
  const std::string stream = clientFrame(0x81, "hello") + clientFrame(0x82, std::string(200, 'x')) +
                             clientFrame(0x01, "frag") + clientFrame(0x89, "mid-message ping") +
                             clientFrame(0x80, std::string(70000, 'y')) + clientFrame(0x8A, "") +
                             clientFrame(0x89, "") + clientFrame(0x88, closePayload(1000, "bye")) +
                             clientFrame(0x89, "after close is never read");
  const std::string expected = "ping(mid-message ping) pong ping() close(1000) ";
  // Pieces of 1 to 7 bytes also cut through headers, lengths and masking keys.
  for (const std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                  std::size_t{125}, std::size_t{4096}}) {
    EXPECT_EQ(describe(readAll(stream, piece)), expected) << "pieces of " << piece;
  }
}

TEST(FrameReader, CloseWithoutCodeAndTheReaderIsDoneAfterIt) {
  FrameReader reader;
  std::string input = clientFrame(0x88, "") + clientFrame(0x89, "x");
  std::string_view view(input);
  auto event = reader.next(view);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Kind::close);
  EXPECT_FALSE(event->code);
  EXPECT_TRUE(reader.done());
  // The ping is still in the view, but a reader that is done gives out nothing more.
  EXPECT_FALSE(reader.next(view));
}

TEST(FrameReader, ProtocolErrors) {
  // An empty masked frame is two header bytes and the key. The second byte is changed to announce
  // eight length bytes, and these are put in before the key. Their top bit is set, which the
  // protocol forbids, so the length alone must be refused.
  std::string huge_length = clientFrame(0x82, "");
  huge_length[1] = static_cast<char>(0x80 | 127);
  huge_length.insert(2, std::string("\x80\0\0\0\0\0\0\0", 8));
  const struct {
    std::string input;
    std::string error;
  } cases[] = {
      {clientFrame(0x81, "hi", false), "client frame not masked"},
      {clientFrame(0xC1, "hi"), "reserved bits set"},
      {clientFrame(0x83, "hi"), "unknown opcode"},
      {clientFrame(0x8B, ""), "unknown opcode"},
      {clientFrame(0x89, std::string(126, 'p')), "control frame too long"},
      {clientFrame(0x09, "p"), "fragmented control frame"},
      {clientFrame(0x80, "more"), "continuation without a message"},
      {clientFrame(0x01, "a") + clientFrame(0x81, "b"), "new message inside a fragmented one"},
      {clientFrame(0x88, "x"), "close frame with a one-byte payload"},
      {clientFrame(0x88, closePayload(999)), "invalid close code"},
      {clientFrame(0x88, closePayload(1005)), "invalid close code"},
      {clientFrame(0x88, closePayload(2000)), "invalid close code"},
      {clientFrame(0x88, closePayload(1000, "\xff")), "close reason not UTF-8"},
      {huge_length, "payload length out of range"},
  };
  // Fed byte by byte and in one piece, each input must give exactly one error and no event before
  // or after it.
  for (const auto& c : cases) {
    EXPECT_EQ(describe(readAll(c.input, 1)), "error(" + c.error + ") ") << c.error;
    EXPECT_EQ(describe(readAll(c.input, c.input.size())), "error(" + c.error + ") ") << c.error;
  }
}

TEST(FrameReader, ValidCloseCodes) {
  for (const std::uint16_t code : {1000, 1001, 1003, 1007, 1011, 1014, 3000, 4999}) {
    // The reason holds a two-byte letter and is valid UTF-8. The frame is 15 bytes long, so the
    // first cut at 5 falls inside the masking key.
    const auto events = readAll(clientFrame(0x88, closePayload(code, "gut, ä")), 5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::close);
    EXPECT_EQ(events[0].code, code);
  }
}

}  // namespace
}  // namespace tankwright::web::websocket
