/*
 * Checks how a line of analyzer text becomes a Sample, and which message is logged when it does
 * not. ParseLine first needs the whole shape to match, then converts helium, oxygen, temperature,
 * pressure and the timestamp, and the first failure decides the log line. parseFloat is tested on
 * its own for rounding and range, and CopySampleToLatestSample for carrying the values over to the
 * storage type.
 */
#include "serialreader/parse_line.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/latest_sample.hpp"
#include "support/log_capture.hpp"

namespace tankwright::serialreader {
namespace {

using namespace std::chrono;
using namespace std::string_literals;

// The starting point for most cases. Its four readings differ from each other, so a mix-up between
// two fields cannot go unnoticed.
constexpr std::string_view good = "He  35.2 % O2  21.0 % Ti  22.5 ~C 998.4 hPa 2024/05/01 12:34:56";

Sample reading(float he, float o2, float ti, float hpa, sys_seconds at) { return Sample{he, o2, ti, hpa, at}; }

// The digits of the line are taken as UTC, with no time zone applied.
const sys_seconds may1 = sys_days(2024y / May / 1) + 12h + 34min + 56s;
const Sample goodSample = reading(35.2f, 21.0f, 22.5f, 998.4f, may1);

// The line with one piece of the good line replaced.
std::string with(std::string_view from, std::string_view to) {
  // Replaces the first occurrence only. The searched piece must be in the good line: otherwise
  // find gives npos and replace throws std::out_of_range.
  std::string line(good);
  line.replace(line.find(from), from.size(), to);
  return line;
}

// Adds the quotes but escapes nothing, so it suits only lines that are logged unchanged. Cases
// with a tab, a vertical tab, a NUL or an invalid byte spell out the escaped text instead.
std::string inQuotes(std::string_view line) { return "\"" + std::string(line) + "\""; }

TEST(ParseLine, AcceptsAndRejectsWithExactlyOneLogLine) {
  // Rejected lines fail at one of two stages. A wrong shape, such as a minus sign, an exponent, a
  // decimal comma or a lower-case name, gives "expected 6 matches, got 0". A number like 1.2.3 has
  // the right shape, being digits and dots, and fails only when it is converted, with a message
  // that names the field. When helium and oxygen are both bad, only helium is reported.
  const struct {
    std::string name;
    std::string line;
    std::optional<Sample> sample;
    // Timestamps also pass through two stages. A tab between date and time fits the shape but is
    // refused by the timestamp parser, while two blanks are accepted. Each part is then checked
    // for its range, with the day depending on month and year: 2024/02/29 is valid, 2023/02/29 and
    // 2024/02/30 are not. Second 60 is out of range, so a leap second is rejected.
    std::string log;  // empty: nothing logged
  } cases[] = {
      {"the analyzer's own line", std::string(good), goodSample, ""},
      {"prompt before, checksum and blank after", "> " + std::string(good) + " *3F ", goodSample, ""},
      {"single blanks, no blank before % and ~C",
       "He 35.2% O2 21.0% Ti 22.5~C 998.4hPa 2024/05/01 12:34:56", goodSample, ""},
      {"tab, CR, LF and FF count as white space",
       "He\t35.2\r%\nO2\f21.0 % Ti 22.5 ~C 998.4 hPa 2024/05/01 12:34:56", goodSample, ""},
      {"two blanks between date and time", with(" 12:34", "  12:34"), goodSample, ""},
      {"whole numbers, leading and trailing dots",
       "He 21 % O2 .5 % Ti 5. ~C 1013 hPa 2024/05/01 12:34:56", reading(21, 0.5f, 5, 1013, may1), ""},
      {"a leap day", with("2024/05/01", "2024/02/29"), reading(35.2f, 21.0f, 22.5f, 998.4f,
                                                                sys_days(2024y / February / 29) + 12h + 34min + 56s),
       ""},
      {"the last second of a year", with("2024/05/01 12:34:56", "1999/12/31 23:59:59"),
       reading(35.2f, 21.0f, 22.5f, 998.4f, sys_days(1999y / December / 31) + 23h + 59min + 59s), ""},
      {"two readings: the first one counts",
       std::string(good) + " He 1.0 % O2 2.0 % Ti 3.0 ~C 4.0 hPa 2025/01/01 00:00:00", goodSample, ""},

      {"empty line", "", std::nullopt, R"(error parsing line: "" - expected 6 matches, got 0)"},
      {"garbage with NUL and invalid UTF-8", "\0\xff junk"s, std::nullopt,
       R"(error parsing line: "\x00\xff junk" - expected 6 matches, got 0)"},
      {"negative helium", with("35.2", "-0.5"), std::nullopt,
       "error parsing line: " + inQuotes(with("35.2", "-0.5")) + " - expected 6 matches, got 0"},
      {"lower-case he", with("He", "he"), std::nullopt,
       "error parsing line: " + inQuotes(with("He", "he")) + " - expected 6 matches, got 0"},
      {"lower-case o2", with("O2", "o2"), std::nullopt,
       "error parsing line: " + inQuotes(with("O2", "o2")) + " - expected 6 matches, got 0"},
      {"vertical tab is no white space", with("He  ", "He\v"), std::nullopt,
       R"(error parsing line: "He\v35.2 % O2  21.0 % Ti  22.5 ~C 998.4 hPa 2024/05/01 12:34:56" - expected 6 matches, got 0)"},
      {"exponent", with("998.4", "9.9e2"), std::nullopt,
       "error parsing line: " + inQuotes(with("998.4", "9.9e2")) + " - expected 6 matches, got 0"},
      {"decimal comma", with("22.5", "22,5"), std::nullopt,
       "error parsing line: " + inQuotes(with("22.5", "22,5")) + " - expected 6 matches, got 0"},
      {"non-ASCII digit", with("2024", "202\xd9\xa4"), std::nullopt,
       R"(error parsing line: "He  35.2 % O2  21.0 % Ti  22.5 ~C 998.4 hPa 202٤/05/01 12:34:56" - expected 6 matches, got 0)"},

      {"helium 1.2.3", with("35.2", "1.2.3"), std::nullopt,
       "error parsing helium from line " + inQuotes(with("35.2", "1.2.3")) + R"(: invalid number "1.2.3")"},
      {"oxygen 1.2.3", with("21.0", "1.2.3"), std::nullopt,
       "error parsing oxygen from line " + inQuotes(with("21.0", "1.2.3")) + R"(: invalid number "1.2.3")"},
      {"temperature 1.2.3", with("22.5", "1.2.3"), std::nullopt,
       "error parsing temperature from line " + inQuotes(with("22.5", "1.2.3")) + R"(: invalid number "1.2.3")"},
      {"pressure 1.2.3", with("998.4", "1.2.3"), std::nullopt,
       "error parsing pressure from line " + inQuotes(with("998.4", "1.2.3")) + R"(: invalid number "1.2.3")"},
      {"helium wins over oxygen", "He 1..2 % O2 . % Ti 22.5 ~C 998.4 hPa 2024/05/01 12:34:56", std::nullopt,
       R"(error parsing helium from line "He 1..2 % O2 . % Ti 22.5 ~C 998.4 hPa 2024/05/01 12:34:56": invalid number "1..2")"},
      {"lone dot", with("21.0", "."), std::nullopt,
       "error parsing oxygen from line " + inQuotes(with("21.0", ".")) + R"(: invalid number ".")"},
      {"pressure beyond the float range", with("998.4", "400000000000000000000000000000000000000"), std::nullopt,
       "error parsing pressure from line " + inQuotes(with("998.4", "400000000000000000000000000000000000000")) +
           R"(: number "400000000000000000000000000000000000000" is out of range)"},

      {"tab between date and time", with(" 12:34", "\t12:34"), std::nullopt,
       R"(error parsing timestamp from line "He  35.2 % O2  21.0 % Ti  22.5 ~C 998.4 hPa 2024/05/01\t12:34:56": invalid timestamp "2024/05/01\t12:34:56": expected YYYY/MM/DD hh:mm:ss)"},
      {"30 February", with("2024/05/01", "2024/02/30"), std::nullopt,
       "error parsing timestamp from line " + inQuotes(with("2024/05/01", "2024/02/30")) +
           R"(: invalid timestamp "2024/02/30 12:34:56": day out of range)"},
      {"29 February of a common year", with("2024/05/01", "2023/02/29"), std::nullopt,
       "error parsing timestamp from line " + inQuotes(with("2024/05/01", "2023/02/29")) +
           R"(: invalid timestamp "2023/02/29 12:34:56": day out of range)"},
      {"day 00", with("2024/05/01", "2024/05/00"), std::nullopt,
       "error parsing timestamp from line " + inQuotes(with("2024/05/01", "2024/05/00")) +
           R"(: invalid timestamp "2024/05/00 12:34:56": day out of range)"},
      {"month 13", with("2024/05/01", "2024/13/01"), std::nullopt,
       "error parsing timestamp from line " + inQuotes(with("2024/05/01", "2024/13/01")) +
           R"(: invalid timestamp "2024/13/01 12:34:56": month out of range)"},
      {"hour 24", with("12:34:56", "24:00:00"), std::nullopt,
       "error parsing timestamp from line " + inQuotes(with("12:34:56", "24:00:00")) +
           R"(: invalid timestamp "2024/05/01 24:00:00": hour out of range)"},
      {"minute 60", with("12:34:56", "12:60:00"), std::nullopt,
       "error parsing timestamp from line " + inQuotes(with("12:34:56", "12:60:00")) +
           R"(: invalid timestamp "2024/05/01 12:60:00": minute out of range)"},
      {"leap second", with("12:34:56", "23:59:60"), std::nullopt,
       "error parsing timestamp from line " + inQuotes(with("12:34:56", "23:59:60")) +
           R"(: invalid timestamp "2024/05/01 23:59:60": second out of range)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, so it holds only the lines logged by this one call.
    test::LogCapture log;
    EXPECT_EQ(ParseLine(c.line), c.sample);
    // An empty text stands for no log line at all, not for one empty line. Comparing the whole
    // list also catches a second message for the same line.
    const std::vector<std::string> expected = c.log.empty() ? std::vector<std::string>{} : std::vector{c.log};
    EXPECT_EQ(log.lines(), expected);
  }
}

TEST(ParseFloat, ReadsDigitsAndOneDotToTheNearestFloat) {
  // The accepted limits. The largest float must pass, and 1e-49, which is less than half of the
  // smallest float, becomes 0 instead of an error. Zeros in front and behind do not change the
  // value.
  const struct {
    std::string_view text;
    float value;
  } good[] = {
      {"21", 21.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"20.9", 20.9f},
      {"0000998.40000", 998.4f},
      {"340282346638528859811704183484516925440", 3.40282346638528859811704183484516925440e38f},  // the largest
      {"0.000000000000000000000000000000000000000000001401298464324817", 1.401298464e-45f},      // the smallest
      {"0.0000000000000000000000000000000000000000000000001", 0.0f},  // nearer to zero than to any other
  };
  for (const auto& c : good) {
    const auto read = parseFloat(c.text);
    // Stops before the result is dereferenced, because a failed one holds an error and no value.
    ASSERT_TRUE(read) << c.text << ": " << read.error().message();
    // Compared exactly and not within a tolerance, since the nearest float is required.
    EXPECT_EQ(*read, c.value) << c.text;
  }

  // Signs, exponents, blanks and words like "inf" are refused, although common library conversions
  // take some of them. The last number is 2^128 − 2^103, halfway between the largest float and
  // 2^128. Rounding to even would take it up to 2^128, which a float cannot hold, so it is the
  // smallest whole number out of range.
  const struct {
    std::string_view text;
    std::string_view error;
  } bad[] = {
      {"", R"(invalid number "")"},
      {".", R"(invalid number ".")"},
      {"..", R"(invalid number "..")"},
      {"1.2.3", R"(invalid number "1.2.3")"},
      {"-1", R"(invalid number "-1")"},
      {"+1", R"(invalid number "+1")"},
      {"1e5", R"(invalid number "1e5")"},
      {"inf", R"(invalid number "inf")"},
      {" 1", R"(invalid number " 1")"},
      {"340282356779733661637539395458142568448", R"(number "340282356779733661637539395458142568448" is out of range)"},
  };
  for (const auto& c : bad) {
    const auto read = parseFloat(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message(), c.error);
  }
}

TEST(CopySampleToLatestSample, CarriesEveryField) {
  // The five values are all different, so two swapped fields would fail the comparisons below.
  const auto latest = CopySampleToLatestSample(goodSample);
  EXPECT_EQ(latest.Timestamp, may1);
  EXPECT_EQ(latest.Helium, 35.2f);
  EXPECT_EQ(latest.Oxygen, 21.0f);
  EXPECT_EQ(latest.Temperature, 22.5f);
  EXPECT_EQ(latest.Pressure, 998.4f);
}

}  // namespace
}  // namespace tankwright::serialreader
