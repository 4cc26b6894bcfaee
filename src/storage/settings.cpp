/*
 * Converts settings between stored text and 32-bit integers, giving 0 for text that holds no
 * usable number.
 */
#include "storage/settings.hpp"

#include <cctype>
#include <charconv>
#include <limits>

namespace tankwright::storage {

std::int32_t parseInt(std::string_view text) {
  std::size_t i = 0;
  // scanf skips any white space, but a line break ends what a single line can hold.
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
    if (text[i] == '\n') return 0;
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::size_t digits_end = i;
  while (digits_end < text.size() && std::isdigit(static_cast<unsigned char>(text[digits_end]))) ++digits_end;
  // Covers empty text, a lone sign and text such as "abc"; in "12abc" the digits before the
  // letters count.
  if (digits_end == i) return 0;
  std::int64_t value = 0;
  for (std::size_t k = i; k < digits_end; ++k) {
    value = value * 10 + (text[k] - '0');
    // One above the maximum is let through so that "-2147483648" can still be negated. Stopping
    // here also keeps long input from overflowing 64 bits.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return 0;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(value);
}

std::string formatInt(std::int32_t value) { return std::to_string(value); }

}  // namespace tankwright::storage
