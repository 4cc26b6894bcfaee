/*
 * Decodes UTF-8 strictly, one character at a time, and builds counting and repair on that decoder.
 * Counting gives up at the first malformed byte, while repair replaces it and goes on.
 */
#include "base/utf8.hpp"

#include <cstdint>

namespace tankwright::base {

std::optional<Utf8Char> decode_utf8(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  // The bounds check comes first, so a sequence cut off at the end of the text fails instead of
  // reading past it.
  const auto continuation = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return Utf8Char{lead, 1};
  // Leads 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes. For C3 A9
  // the result is 0xE9.
  if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) {
    return Utf8Char{static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
  }
  if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
    const char32_t cp = ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    // Refuses values that fit in fewer bytes, and the surrogates, which UTF-8 does not allow.
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return Utf8Char{cp, 3};
  }
  if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
    const char32_t cp =
        ((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    // F4 90 80 80 would give 0x110000, just past the last code point.
    if (cp < 0x10000 || cp > 0x10FFFF) return std::nullopt;
    return Utf8Char{cp, 4};
  }
  return std::nullopt;
}

std::optional<std::size_t> utf8_length(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const auto c = decode_utf8(text);
    if (!c) return std::nullopt;
    text.remove_prefix(c->length);
    ++count;
  }
  return count;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    if (const auto c = decode_utf8(text)) {
      out.append(text.substr(0, c->length));
      text.remove_prefix(c->length);
    } else {
      // Each undecodable byte becomes one U+FFFD of three bytes, so the result can outgrow the
      // reserved size.
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace tankwright::base
