/*
 * Checks that LineSplitter cuts a byte stream into the same lines however it is divided into
 * pieces. Bytes go in through feed, which calls back once per finished line and once per line
 * longer than 1024 bytes, line feed included. The splitter keeps the unfinished line between
 * calls, so one object has to see the whole stream.
 */
#include "serialreader/line_splitter.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tankwright::serialreader {
namespace {

using namespace std::string_literals;

struct Split {
  std::vector<std::string> lines;
  int tooLong = 0;
  friend bool operator==(const Split&, const Split&) = default;
};

// Feeds input in pieces of at most chunk bytes.
Split split(std::string_view input, std::size_t chunk) {
  LineSplitter splitter;
  Split got;
  while (!input.empty()) {
    const auto piece = input.substr(0, chunk);
    input.remove_prefix(piece.size());
    splitter.feed(
        piece, [&](std::string_view line) { got.lines.emplace_back(line); }, [&] { ++got.tooLong; });
  }
  return got;
}

TEST(LineSplitter, CutsLinesTheSameWayHoweverTheBytesArrive) {
  const std::string fits(1023, 'x');  // with its line feed exactly 1024 bytes
  const std::string fitsBeforeCrLf(1022, 'y');
  const std::string huge(10 * 1024 * 1024, 'z');
  // An expectation without a second value means that no long line was reported. The CR counts
  // towards the limit: 1022 + CR LF is 1024 and fits, 1023 + CR LF is 1025 and does not.
  const struct {
    std::string name;
    std::string input;
    Split expected;
  } cases[] = {
      {"LF and CR LF endings", "a\nb\r\n", {{"a", "b"}}},
      {"an unfinished line waits", "a\nb", {{"a"}}},
      {"only one CR is removed", "a\r\r\n", {{"a\r"}}},
      {"a CR elsewhere stays", "a\rb\n\r", {{"a\rb"}}},
      {"empty lines", "\n\r\n", {{"", ""}}},
      {"NUL bytes and invalid UTF-8 are kept", "a\0\xff\n"s, {{"a\0\xff"s}}},
      {"1024 bytes with the line feed fit", fits + "\n", {{fits}}},
      {"1024 bytes with CR LF fit", fitsBeforeCrLf + "\r\n", {{fitsBeforeCrLf}}},
      {"1025 bytes with the line feed do not", fits + "x\nok\n", {{"ok"}, 1}},
      {"1025 bytes with CR LF do not", fits + "\r\nok\n", {{"ok"}, 1}},
      {"a 10 MB line is reported once", huge + "\nok\n", {{"ok"}, 1}},
      {"two long lines, two reports", fits + "x\n" + fits + "xx\nok\n", {{"ok"}, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1024}, c.input.size()}) {
      // Byte by byte, the 10 MB line would take over ten million calls.
      if (c.input.size() > 100000 && chunk == 1) continue;
      EXPECT_EQ(split(c.input, chunk), c.expected) << "chunk " << chunk;
    }
  }
}

TEST(LineSplitter, ReportsALongLineBeforeItsEndArrives) {
  LineSplitter splitter;
  int tooLong = 0;
  const auto noLine = [](std::string_view line) { FAIL() << "unexpected line " << line; };
  const auto count = [&] { ++tooLong; };
  splitter.feed(std::string(1023, 'x'), noLine, count);
  EXPECT_EQ(tooLong, 0);  // a line feed would still make it fit
  // Byte 1024 is not a line feed, so the line can no longer fit and is reported at once. The 5000
  // bytes after it belong to the same line and must not be reported again.
  splitter.feed("x", noLine, count);
  EXPECT_EQ(tooLong, 1);
  splitter.feed(std::string(5000, 'x'), noLine, count);
  EXPECT_EQ(tooLong, 1);
}

}  // namespace
}  // namespace tankwright::serialreader
