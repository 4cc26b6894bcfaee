#include "serialreader/parse_line.hpp"

#include <array>
#include <charconv>
#include <string>

#include <re2/re2.h>

#include "base/logger.hpp"
#include "base/quote.hpp"

namespace tankwright::serialreader {

namespace {

RE2::Options lineOptions() {
  // The pattern is plain ASCII, so reading the line byte by byte matches
  // exactly what a UTF-8 reading would, and invalid UTF-8 costs nothing.
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  return options;
}

// Compiled once, when the first line comes, then only read (RE2 is safe to
// share between threads). A program without an analyzer never loads the
// regular-expression compiler's code.
const RE2& lineRegex() {
  static const RE2 regex(
      R"(He\s+([\d.]+)\s*%\s+O2\s+([\d.]+)\s*%\s+Ti\s+([\d.]+)\s*~C\s+([\d.]+)\s*hPa\s+(\d{4}/\d{2}/\d{2}\s+\d{2}:\d{2}:\d{2}))",
      lineOptions());
  return regex;
}

constexpr int lineTexts = 6;  // the whole match and its five captures

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of two or four ASCII digits; the caller has checked them.
int digitsValue(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool allDigits(std::string_view s) {
  for (const char c : s) {
    if (!isDigit(c)) return false;
  }
  return !s.empty();
}

std::unexpected<base::Error> badTimestamp(std::string_view s, std::string_view why) {
  return base::fail(fmt::format("invalid timestamp {}: {}", base::quote(s), why));
}

}  // namespace

base::Result<float> parseFloat(std::string_view s) {
  int dots = 0;
  bool wholePartZero = true;  // no digit other than 0 before the dot
  bool anyDigit = false;
  for (const char c : s) {
    if (c == '.') {
      ++dots;
    } else if (isDigit(c)) {
      anyDigit = true;
      if (dots == 0 && c != '0') wholePartZero = false;
    } else {
      dots = 2;  // not a number at all
      break;
    }
  }
  if (dots > 1 || !anyDigit) return base::fail(fmt::format("invalid number {}", base::quote(s)));

  float value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    // Too small for any float but zero: zero is the nearest one.
    if (wholePartZero) return 0.0f;
    return base::fail(fmt::format("number {} is out of range", base::quote(s)));
  }
  if (error != std::errc{} || end != s.data() + s.size()) {
    return base::fail(fmt::format("invalid number {}", base::quote(s)));
  }
  return value;
}

base::Result<std::chrono::sys_seconds> parseTimestamp(std::string_view s) {
  using namespace std::chrono;
  // "YYYY/MM/DD", blanks, "hh:mm:ss"
  const auto blanksEnd = s.find_first_not_of(' ', 10);
  const bool shaped = s.size() >= 19 && blanksEnd != std::string_view::npos && blanksEnd > 10 &&
                      s.size() - blanksEnd == 8 && allDigits(s.substr(0, 4)) && s[4] == '/' &&
                      allDigits(s.substr(5, 2)) && s[7] == '/' && allDigits(s.substr(8, 2)) &&
                      allDigits(s.substr(blanksEnd, 2)) && s[blanksEnd + 2] == ':' &&
                      allDigits(s.substr(blanksEnd + 3, 2)) && s[blanksEnd + 5] == ':' &&
                      allDigits(s.substr(blanksEnd + 6, 2));
  if (!shaped) return badTimestamp(s, "expected YYYY/MM/DD hh:mm:ss");

  const year_month_day date{year(digitsValue(s.substr(0, 4))), month(digitsValue(s.substr(5, 2))),
                            day(digitsValue(s.substr(8, 2)))};
  const int hour = digitsValue(s.substr(blanksEnd, 2));
  const int minute = digitsValue(s.substr(blanksEnd + 3, 2));
  const int second = digitsValue(s.substr(blanksEnd + 6, 2));
  if (!date.month().ok()) return badTimestamp(s, "month out of range");
  if (!date.ok()) return badTimestamp(s, "day out of range");
  if (hour > 23) return badTimestamp(s, "hour out of range");
  if (minute > 59) return badTimestamp(s, "minute out of range");
  if (second > 59) return badTimestamp(s, "second out of range");
  return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

std::optional<Sample> ParseLine(std::string_view line) {
  std::array<re2::StringPiece, lineTexts> texts;
  if (!lineRegex().Match(line, 0, line.size(), RE2::UNANCHORED, texts.data(), lineTexts)) {
    // Every capture takes part in any match, so it is six texts or none.
    base::log("error parsing line: {} - expected {} matches, got {}", base::quote(line), lineTexts, 0);
    return std::nullopt;
  }

  Sample sample;
  const struct {
    float Sample::*field;
    std::string_view name;
  } numbers[] = {
      {&Sample::Helium, "helium"},
      {&Sample::Oxygen, "oxygen"},
      {&Sample::Temperature, "temperature"},
      {&Sample::Pressure, "pressure"},
  };
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    auto value = parseFloat(texts[i + 1]);
    if (!value) {
      base::log("error parsing {} from line {}: {}", numbers[i].name, base::quote(line), value.error());
      return std::nullopt;
    }
    sample.*numbers[i].field = *value;
  }

  auto timestamp = parseTimestamp(texts[5]);
  if (!timestamp) {
    base::log("error parsing timestamp from line {}: {}", base::quote(line), timestamp.error());
    return std::nullopt;
  }
  sample.Timestamp = *timestamp;
  return sample;
}

}  // namespace tankwright::serialreader
