#include "base/text_checks.hpp"

#include "base/utf8.hpp"

namespace tankwright::base {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF; }

// Unicode's White_Space, the zero-width characters and the byte-order mark.
bool showsNothing(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x180E: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0x200B: case 0x200C:
    case 0x200D: case 0x2060: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Calls f with each code point of the well-formed parts of text; stops when f
// answers true and says so.
template <class F>
bool anyCodePoint(std::string_view text, F f) {
  while (!text.empty()) {
    const auto c = decode_utf8(text);
    if (!c) {
      text.remove_prefix(1);
      continue;
    }
    if (f(c->code_point)) return true;
    text.remove_prefix(c->length);
  }
  return false;
}

}  // namespace

bool hasControlCharacter(std::string_view text, bool lineBreaks) {
  return anyCodePoint(text, [&](char32_t c) { return isControl(c) && !(lineBreaks && (c == '\n' || c == '\r')); });
}

bool isInvisible(std::string_view text) {
  return !anyCodePoint(text, [](char32_t c) { return !showsNothing(c); });
}

}  // namespace tankwright::base
