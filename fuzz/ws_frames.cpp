// What a live client sends: however its bytes are cut into reads, the frame
// reader must report the same events, stop for good at a close or a protocol
// error, and keep nothing of a control frame beyond its 125 bytes.

#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "web/websocket/frame_reader.hpp"

using namespace tankwright;
using web::websocket::ClientEvent;
using web::websocket::FrameReader;

namespace {

struct Seen {
  ClientEvent::Kind kind;
  std::string payload;
  std::optional<std::uint16_t> code;
  bool operator==(const Seen&) const = default;
};

// Feeds the stream in reads whose sizes cycle through sizes.
std::vector<Seen> read(std::string_view stream, const std::vector<std::size_t>& sizes) {
  FrameReader reader;
  std::vector<Seen> seen;
  for (std::size_t i = 0; !stream.empty(); ++i) {
    const auto n = std::min(stream.size(), sizes[i % sizes.size()]);
    std::string_view part = stream.substr(0, n);
    while (auto event = reader.next(part)) {
      FUZZ_CHECK(event->payload.size() <= 125);
      FUZZ_CHECK(seen.empty() || (seen.back().kind != ClientEvent::Kind::close &&
                                  seen.back().kind != ClientEvent::Kind::protocol_error));
      seen.push_back({event->kind, event->payload, event->code});
    }
    // Input is left over only once the reader has stopped for good.
    FUZZ_CHECK(part.empty() || reader.done());
    stream.remove_prefix(n);
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest is cut.
  const std::size_t cut = data[0] % 16 + 1;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto whole = read(stream, {stream.size() + 1});
  FUZZ_CHECK(read(stream, {1}) == whole);
  FUZZ_CHECK(read(stream, {cut, 1, cut * 7}) == whole);
  return 0;
}
