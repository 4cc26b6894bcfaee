#include "cylinders/serial.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include <utf8proc.h>

#include "base/text_checks.hpp"
#include "base/utf8.hpp"

namespace tankwright::cylinders {

namespace {

// text run through utf8proc with options; nothing for text that is not UTF-8.
std::optional<std::string> mapped(std::string_view text, int options) {
  utf8proc_uint8_t* out = nullptr;
  const auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                   static_cast<utf8proc_ssize_t>(text.size()), &out,
                                   static_cast<utf8proc_option_t>(options));
  if (length < 0) return std::nullopt;
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
}

constexpr int nfc = UTF8PROC_STABLE | UTF8PROC_COMPOSE;
// NFKC with case folding, default ignorable code points dropped.
constexpr int nfkcCasefold = UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD | UTF8PROC_IGNORE;

// The byte length of the last code point of well-formed text.
std::size_t lastLength(std::string_view text) {
  std::size_t length = 1;
  while (length < text.size() && (static_cast<unsigned char>(text[text.size() - length]) & 0xC0) == 0x80) ++length;
  return length;
}

// What a key leaves out: white space (no-break space included), hyphens and
// the dashes NFKC does not fold, dots and slashes.
bool separates(char32_t c, std::string_view bytes) {
  if (base::isInvisible(bytes)) return true;
  if (utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_PD) return true;
  switch (c) {
    case U'.': case U'/': case U'\u2044': case U'\u2212': case U'\u2215':  // fraction and division slash, minus
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string tidySerial(std::string_view serial) {
  const auto composed = mapped(serial, nfc);
  if (!composed) return std::string(serial);
  std::string_view kept = *composed;
  while (!kept.empty()) {
    const auto length = base::decode_utf8(kept)->length;
    if (!base::isInvisible(kept.substr(0, length))) break;
    kept.remove_prefix(length);
  }
  while (!kept.empty()) {
    const auto length = lastLength(kept);
    if (!base::isInvisible(kept.substr(kept.size() - length))) break;
    kept.remove_suffix(length);
  }
  return std::string(kept);
}

std::string serialKey(std::string_view serial) {
  // Nearly every serial is ASCII, and the log's search by serial keys every
  // fill's: for ASCII the key is the text in lower case without what
  // separates (NFKC, case folding and NFC change nothing else there).
  if (std::ranges::all_of(serial, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string key;
    key.reserve(serial.size());
    for (const char c : serial) {
      if (separates(static_cast<char32_t>(c), std::string_view(&c, 1))) continue;
      key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
  }
  const auto valid = base::to_valid_utf8(serial);
  const auto folded = mapped(valid, nfkcCasefold).value_or(valid);
  std::string key;
  key.reserve(folded.size());
  for (std::string_view rest = folded; !rest.empty();) {
    const auto c = *base::decode_utf8(rest);
    const auto bytes = rest.substr(0, c.length);
    if (!separates(c.code_point, bytes)) key += bytes;
    rest.remove_prefix(c.length);
  }
  // A mark that followed a removed hyphen now follows a letter: compose them
  // as a serial typed without the hyphen would be.
  return mapped(key, nfc).value_or(key);
}

}  // namespace tankwright::cylinders
