/*
 * Re-encodes UTF-8 text one character at a time, each becoming a single byte. Code points that
 * mean the same in both encodings pass straight through, and the rest are looked up in a small
 * table.
 */
#include "printing/cp1252.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/utf8.hpp"

namespace tankwright::printing {

namespace {

// The characters that Windows-1252 puts at 0x80-0x9F.
constexpr std::array<std::pair<char32_t, unsigned char>, 27> upperControls = {{
    {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0178, 0x9F}, {0x017D, 0x8E},
    {0x017E, 0x9E}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99},
}};

char toByte(char32_t cp) {
  // NUL would end the text for the PDF writer; C1 controls have no glyph.
  if ((cp > 0 && cp < 0x80) || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // The binary search needs upperControls sorted by code point, so a new entry must go in its
  // place. The euro sign, 0x20AC, is found there and gives 0x80.
  const auto found = std::lower_bound(upperControls.begin(), upperControls.end(), cp,
                                      [](const auto& entry, char32_t wanted) { return entry.first < wanted; });
  if (found != upperControls.end() && found->first == cp) return static_cast<char>(found->second);
  return '?';
}

}  // namespace

std::string cp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    if (const auto c = base::decode_utf8(utf8)) {
      out.push_back(toByte(c->code_point));
      utf8.remove_prefix(c->length);
    } else {
      out.push_back('?');
      // Skipping just one byte lets decoding pick up again at the next valid character and keeps
      // the loop moving.
      utf8.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace tankwright::printing
