#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tankwright::base {

struct Utf8Char {
  char32_t code_point;
  std::size_t length;  // bytes
};

// Decodes the well-formed UTF-8 sequence at the start of text (no overlong
// forms, no surrogates, nothing above U+10FFFF); nothing for an empty text or
// a byte that starts no such sequence.
std::optional<Utf8Char> decode_utf8(std::string_view text);

// The number of characters of a well-formed UTF-8 text (what a person
// counts); nothing for text that is not UTF-8.
std::optional<std::size_t> utf8_length(std::string_view text);

// The text with every byte that is not part of a well-formed sequence
// replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

}  // namespace tankwright::base
