/*
 * Runs a table of inputs through `quote` and compares the results byte for byte, covering escapes,
 * broken UTF-8 and text that passes unchanged.
 */
#include "base/quote.hpp"

#include <gtest/gtest.h>

namespace tankwright::base {
namespace {

TEST(Quote, EscapesWhatWouldBreakALogLine) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", R"("")"},
      {"He 35.2 %", R"("He 35.2 %")"},
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"a\a\b\f\n\r\t\vb", R"("a\a\b\f\n\r\t\vb")"},
      {std::string_view("\0\x01\x1f\x7f", 4), R"("\x00\x01\x1f\x7f")"},
      {"Müller 22.5 °C", "\"Müller 22.5 °C\""},
      {"\xff\xfe ok", R"("\xff\xfe ok")"},
      {"\xc3", R"("\xc3")"},                // truncated sequence
      {"\xc0\xaf", R"("\xc0\xaf")"},        // overlong slash
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // UTF-16 surrogate
      {"\xc2\x85|\xc2\xa0|\xef\xbb\xbf", R"("\u0085|\u00a0|\ufeff")"},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace tankwright::base
