/*
 * Reads the q, limit and offset parameters of a list request into bounds a handler can use as they
 * are. A number that is missing, malformed or out of range falls back to its default instead of
 * failing the request.
 */
#include "web/request/page_query.hpp"

#include <algorithm>
#include <charconv>

namespace tankwright::web::request {

namespace {

constexpr std::int64_t defaultLimit = 20;
constexpr std::int64_t maxLimit = 200;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> parseInteger(std::string_view text) {
  // from_chars reads a minus sign but not a plus sign.
  std::string_view number = text;
  std::string_view digits = text;
  if (text.starts_with('+')) {
    number = digits = text.substr(1);
  } else if (text.starts_with('-')) {
    digits = text.substr(1);
  }
  // A lone sign leaves no digits, and "+-5" leaves "-5", whose minus is no digit.
  if (digits.empty() || !std::ranges::all_of(digits, isDigit)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Digits alone can still overflow: 9223372036854775808 yields nothing.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

PageQuery pageQuery(const Request& r) {
  PageQuery page{.limit = defaultLimit, .offset = 0, .search = {}};
  if (auto q = r.query("q")) page.search = std::move(*q);
  if (const auto limit = r.query("limit")) {
    const auto value = parseInteger(*limit);
    // Too large a limit is not clamped: 500 gives 20, not 200.
    if (value && *value >= 1 && *value <= maxLimit) page.limit = *value;
  }
  if (const auto offset = r.query("offset")) {
    const auto value = parseInteger(*offset);
    if (value && *value >= 0) page.offset = *value;
  }
  return page;
}

}  // namespace tankwright::web::request
