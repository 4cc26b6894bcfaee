/*
 * Looks up headers and query parameters in a request. The query stays raw and is scanned anew on
 * each call, split at "&" and "=" before anything is decoded, so an escaped %26 or %3D remains
 * part of its key or value.
 */
#include "web/request/request.hpp"

#include <boost/beast/core/string.hpp>

namespace tankwright::web::request {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The pointer goes into headers, so it lasts only until that vector changes or the request ends;
// null when absent.
const std::string* Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (boost::beast::iequals(key, name)) return &value;
  }
  return nullptr;
}

std::optional<std::string> unescape_query(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // %41 gives 4 * 16 + 1 = 65, the letter A.
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> Request::query(std::string_view name) const {
  std::string_view rest = raw_query;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    // Without the npos test, npos + 1 would wrap to 0 and the loop would never advance.
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    // Pairs with a semicolon or a broken escape are skipped, as if not sent.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    const auto eq = pair.find('=');
    const auto key = unescape_query(pair.substr(0, eq));
    // "flag" has an empty value, and "a=b=c" gives "b=c".
    const auto value = unescape_query(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!key || !value) continue;
    if (*key == name) return value;
  }
  return std::nullopt;
}

}  // namespace tankwright::web::request
