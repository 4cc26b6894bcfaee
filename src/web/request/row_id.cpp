/*
 * Turns the text of a row id into its number, refusing every spelling but the plain decimal one.
 */
#include "web/request/row_id.hpp"

#include <algorithm>
#include <charconv>

namespace tankwright::web::request {

std::optional<std::int64_t> parseId(std::string_view text) {
  // This also refuses "0" itself, so the result is at least 1.
  if (text.empty() || text.front() == '0') return std::nullopt;
  if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tankwright::web::request
