/*
 * Covers two checks on UTF-8 text: whether it holds a control character, and whether it would show
 * nothing at all when displayed.
 */
#include "base/text_checks.hpp"

#include <gtest/gtest.h>

namespace tankwright::base {
namespace {

TEST(TextChecks, ControlCharactersAreFoundWhereverTheyHide) {
  const struct {
    std::string_view text;
    bool control;
    bool controlWithLineBreaks;
  } cases[] = {
      {"Anna Müller", false, false},
      {"", false, false},
      {std::string_view("a\0b", 3), true, true},
      {"a\x1b[31mb", true, true},       // ESC
      {"a\x7f", true, true},            // DEL
      {"a\xc2\x85", true, true},        // NEL, a C1 control
      {"a\xc2\x9f", true, true},
      {"a\xc2\xa0", false, false},      // no-break space is text
      {"a\xef\xbf\xbe", true, true},    // U+FFFE
      {"a\xef\xbf\xbf", true, true},    // U+FFFF
      {"a\xef\xbf\xbd", false, false},  // U+FFFD is a character
      {"line\nnext", true, false},
      {"line\r\nnext", true, false},
      {"a\tb", true, true},
      {"\xff\xfe", false, false},  // not UTF-8: another check's business
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hasControlCharacter(c.text), c.control) << c.text;
    // The second argument excuses CR and LF but not the tab, so `a\tb` is true in both columns
    // while `line\nnext` changes to false.
    EXPECT_EQ(hasControlCharacter(c.text, true), c.controlWithLineBreaks) << c.text;
  }
}

TEST(TextChecks, InvisibleTextShowsNothing) {
  // Empty text counts as invisible, as do mixtures of blanks and zero-width characters. One
  // visible character is enough to change the answer, even behind a zero-width space.
  for (const std::string_view text : {"", " ", "\t \n", "\xc2\xa0", "\xe2\x80\x8b", "\xef\xbb\xbf",
                                      "\xe3\x80\x80\xe2\x80\x83", "\xe2\x81\xa0 \xe2\x80\x8d"}) {
    EXPECT_TRUE(isInvisible(text)) << text;
  }
  for (const std::string_view text : {"a", " .", "\xe2\x80\x8b" "x", "\xef\xbc\xa1"}) {
    EXPECT_FALSE(isInvisible(text)) << text;
  }
}

}  // namespace
}  // namespace tankwright::base
