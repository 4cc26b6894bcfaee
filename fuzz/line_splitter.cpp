// The serial line splitter: however the bytes of a stream are cut into
// reads, it must report the same lines and overlong lines, and those must be
// what a plain split of the whole stream at its line feeds gives.

#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "serialreader/line_splitter.hpp"

using namespace tankwright;
using serialreader::LineSplitter;

namespace {

// A line, or nothing for a line reported as too long.
using Events = std::vector<std::optional<std::string>>;

Events expected(std::string_view stream) {
  Events events;
  for (;;) {
    const auto feed = stream.find('\n');
    std::string_view line = stream.substr(0, feed);
    if (line.size() >= LineSplitter::maxLine) {
      events.emplace_back();
    } else if (feed != std::string_view::npos) {
      if (line.ends_with('\r')) line.remove_suffix(1);
      events.emplace_back(std::string(line));
    }
    if (feed == std::string_view::npos) return events;
    stream.remove_prefix(feed + 1);
  }
}

// Feeds the stream in reads of the given sizes (repeated until it is used up).
Events split(std::string_view stream, const std::vector<std::size_t>& sizes) {
  LineSplitter splitter;
  Events events;
  for (std::size_t i = 0; !stream.empty(); ++i) {
    const auto n = std::min(stream.size(), sizes[i % sizes.size()]);
    splitter.feed(
        stream.substr(0, n),
        [&](std::string_view line) {
          FUZZ_CHECK(line.find('\n') == std::string_view::npos);
          events.emplace_back(std::string(line));
        },
        [&] { events.emplace_back(); });
    stream.remove_prefix(n);
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto stream = fuzz::text(data, size);
  const auto want = expected(stream);

  FUZZ_CHECK(split(stream, {stream.size() + 1}) == want);
  FUZZ_CHECK(split(stream, {1}) == want);
  // Read sizes taken from the input itself, so the fuzzer steers the cuts
  // too; long reads as well, around the line limit.
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < std::min<std::size_t>(size, 16); ++i) sizes.push_back(1 + data[i] * 5);
  if (!sizes.empty()) FUZZ_CHECK(split(stream, sizes) == want);
  return 0;
}
