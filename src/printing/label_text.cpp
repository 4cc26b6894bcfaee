/*
 * Prepares text for labels: cuts white space off both ends and formats Unix times as local date or
 * time, with an empty string where the conversion fails.
 */
#include "printing/label_text.hpp"

#include <time.h>

#include <ctime>
#include <optional>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace tankwright::printing {

namespace {

bool isSpace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::optional<std::tm> localTime(std::int64_t timestamp) {
  const time_t seconds = static_cast<time_t>(timestamp);
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return local;
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
  // For " ab " begin becomes 1 and end 3. Text of nothing but white space leaves begin at the size
  // and end at 0, which gives an empty view. A byte that does not decode counts as one visible
  // character and is kept.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto c = base::decode_utf8(text.substr(at));
    const std::size_t length = c ? c->length : 1;
    if (!c || !isSpace(c->code_point)) {
      if (begin == text.size()) begin = at;
      end = at + length;
    }
    at += length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

std::string labelDate(std::int64_t timestamp) {
  const auto local = localTime(timestamp);
  if (!local) return {};
  // tm_mon counts from 0 and tm_year from 1900: 11 and 126 print as 12 and 2026.
  return fmt::format("{:02}.{:02}.{:04}", local->tm_mday, local->tm_mon + 1, local->tm_year + 1900);
}

std::string labelTime(std::int64_t timestamp) {
  const auto local = localTime(timestamp);
  if (!local) return {};
  return fmt::format("{:02}:{:02}", local->tm_hour, local->tm_min);
}

}  // namespace tankwright::printing
