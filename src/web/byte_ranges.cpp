/*
 * Cuts the parts a Range header names out of data held in memory and builds the answer around
 * them. parse_ranges turns the header into start and length pairs clipped to the data, or into the
 * reason it cannot. serve_ranges then chooses the form of the answer from how many pairs there are
 * and how many bytes they add up to. Nothing is kept between calls.
 */
#include "web/byte_ranges.hpp"

#include <boost/algorithm/string/trim.hpp>
#include <charconv>
#include <optional>
#include <random>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace tankwright::web {

namespace {

struct Range {
  std::int64_t start;
  std::int64_t length;
};

// from_chars accepts a minus sign, so negative values are refused separately. Empty text and
// anything left over after the digits refuse the count too.
std::optional<std::int64_t> parse_count(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

enum class RangeError { invalid, no_overlap };

// Ranges of "bytes=a-b,c-,-n" within size bytes.
std::variant<std::vector<Range>, RangeError> parse_ranges(std::string_view header, std::int64_t size) {
  constexpr std::string_view prefix = "bytes=";
  if (!header.starts_with(prefix)) return RangeError::invalid;
  std::vector<Range> ranges;
  bool no_overlap = false;
  std::string_view rest = header.substr(prefix.size());
  while (true) {
    const auto comma = rest.find(',');
    const auto part = boost::algorithm::trim_copy(std::string(rest.substr(0, comma)));
    // Empty parts are skipped: "bytes=0-9,,20-29" gives two ranges, and "bytes=" alone gives an
    // empty list rather than an error.
    if (!part.empty()) {
      const auto dash = part.find('-');
      if (dash == std::string::npos) return RangeError::invalid;
      const auto first = boost::algorithm::trim_copy(part.substr(0, dash));
      const auto last = boost::algorithm::trim_copy(part.substr(dash + 1));
      if (first.empty()) {
        const auto suffix = parse_count(last);
        if (last.empty() || !suffix) return RangeError::invalid;
        // A suffix longer than the data means all of it: "-500" of 200 bytes gives start 0 and
        // length 200.
        const auto n = std::min(*suffix, size);
        ranges.push_back({size - n, n});
      } else {
        const auto start = parse_count(first);
        if (!start) return RangeError::invalid;
        if (*start >= size) {
          // Only remembered here, for a later part may still overlap. The part's last position is
          // not looked at.
          no_overlap = true;
        } else if (last.empty()) {
          ranges.push_back({*start, size - *start});
        } else {
          const auto end = parse_count(last);
          if (!end || *start > *end) return RangeError::invalid;
          // Both positions are inclusive and the end is clipped to the last byte: "990-2000" of
          // 1000 bytes gives 999 - 990 + 1 = 10 bytes.
          ranges.push_back({*start, std::min(*end, size - 1) - *start + 1});
        }
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Ranges past the end are dropped silently as long as one other range overlaps.
  if (no_overlap && ranges.empty()) return RangeError::no_overlap;
  return ranges;
}

std::string content_range(const Range& r, std::int64_t size) {
  return fmt::format("bytes {}-{}/{}", r.start, r.start + r.length - 1, size);
}

}  // namespace

response::Response serve_ranges(response::Response w, std::string_view header, std::string_view data) {
  const auto size = static_cast<std::int64_t>(data.size());
  auto parsed = parse_ranges(header, size);
  if (const auto* error = std::get_if<RangeError>(&parsed)) {
    response::Response refused;
    refused.status = 416;
    if (*error == RangeError::no_overlap) refused.set_header("Content-Range", fmt::format("bytes */{}", size));
    refused.set_header("Content-Type", "text/plain; charset=utf-8");
    refused.set_header("X-Content-Type-Options", "nosniff");
    refused.body = *error == RangeError::no_overlap ? "invalid range: failed to overlap\n" : "invalid range\n";
    return refused;
  }
  const auto& ranges = std::get<std::vector<Range>>(parsed);
  std::int64_t total = 0;
  for (const auto& r : ranges) total += r.length;
  // Overlapping ranges count twice: "0-99,0-99" of 100 bytes adds up to 200, so the whole data
  // goes out instead, with w's status left as it came.
  if (ranges.empty() || total > size) {
    w.body = std::string(data);
    return w;
  }
  w.status = 206;
  if (ranges.size() == 1) {
    w.set_header("Content-Range", content_range(ranges.front(), size));
    w.body = std::string(data.substr(static_cast<std::size_t>(ranges.front().start),
                                     static_cast<std::size_t>(ranges.front().length)));
    return w;
  }
  std::random_device random;
  const std::string boundary = fmt::format("{:08x}{:08x}{:08x}", random(), random(), random());
  // Copied before Content-Type is replaced below: each part repeats the data's own type, while the
  // answer as a whole becomes multipart.
  const std::string type = w.header("Content-Type") != nullptr ? *w.header("Content-Type") : std::string();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // The line break before a boundary belongs to the boundary, not to the part's data, so the
    // first one goes without.
    w.body += fmt::format("{}--{}\r\nContent-Range: {}\r\nContent-Type: {}\r\n\r\n", i == 0 ? "" : "\r\n", boundary,
                          content_range(ranges[i], size), type);
    w.body.append(data.substr(static_cast<std::size_t>(ranges[i].start), static_cast<std::size_t>(ranges[i].length)));
  }
  w.body += fmt::format("\r\n--{}--\r\n", boundary);
  w.set_header("Content-Type", "multipart/byteranges; boundary=" + boundary);
  return w;
}

}  // namespace tankwright::web
