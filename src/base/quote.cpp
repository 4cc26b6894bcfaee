/*
 * Builds a quoted, escaped copy of a text by decoding one code point at a time and choosing how to
 * write each. Bytes that do not decode are escaped singly, so any input gives a result and no byte
 * is dropped.
 */
#include "base/quote.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace tankwright::base {

namespace {

// Characters beyond ASCII that would not show up as a visible glyph: C1
// controls, the non-ASCII spaces, format characters, private use and
// non-characters. Printing them escaped keeps log lines unambiguous.
bool printable(char32_t cp) {
  if (cp >= 0x80 && cp <= 0xA0) return false;
  if (cp == 0xAD || cp == 0x61C || cp == 0x1680 || cp == 0x180E) return false;
  if (cp >= 0x2000 && cp <= 0x200F) return false;
  if (cp >= 0x2028 && cp <= 0x202F) return false;
  if (cp >= 0x205F && cp <= 0x206F) return false;
  if (cp == 0x3000 || cp == 0xFEFF) return false;
  if (cp >= 0xE000 && cp <= 0xF8FF) return false;
  if (cp >= 0xFDD0 && cp <= 0xFDEF) return false;
  if (cp >= 0xFFF9 && cp <= 0xFFFB) return false;
  // The last two code points of each plane are non-characters: 0x1FFFE and 0x1FFFF both leave
  // 0xFFFE under this mask.
  if ((cp & 0xFFFE) == 0xFFFE) return false;
  // From here on lie the two private-use planes.
  if (cp >= 0xF0000) return false;
  return true;
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  while (!text.empty()) {
    const auto decoded = decode_utf8(text);
    if (!decoded) {
      // The cast to an unsigned byte keeps 0xFF as \xff, where a signed char would turn negative.
      // Dropping one byte lets decoding resume at the very next one.
      out += fmt::format("\\x{:02x}", static_cast<std::uint8_t>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    const char32_t cp = decoded->code_point;
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        // Control characters with a short form were handled above, so this is for the rest, such
        // as 0x1B, written \x1b.
        if (cp < 0x20 || cp == 0x7F) {
          out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
        } else if (cp < 0x80 || printable(cp)) {
          out.append(text.substr(0, decoded->length));
        } else if (cp < 0x10000) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
        } else {
          out += fmt::format("\\U{:08x}", static_cast<unsigned>(cp));
        }
    }
    text.remove_prefix(decoded->length);
  }
  out.push_back('"');
  return out;
}

}  // namespace tankwright::base
