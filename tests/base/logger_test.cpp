/*
 * Checks the text the logger writes to standard error by pointing the process's descriptor 2 at a
 * temporary file while the log calls run, then matching the whole file against a pattern.
 */
#include "base/logger.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tankwright::base {
namespace {

// Runs fn with standard error sent to a file and returns what was written.
template <class Fn>
std::string capture_stderr(Fn fn) {
  test::TempDir dir;
  const auto file = dir.path() / "stderr";
  // Flushed before the switch so that earlier buffered text goes to the old target, and again
  // after `fn` so that its text reaches the file.
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  FILE* out = std::fopen(file.c_str(), "w");
  ::dup2(::fileno(out), STDERR_FILENO);
  fn();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(out);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Logger, PrefixesEveryEntryWithLocalDateAndTime) {
  const auto text = capture_stderr([] {
    log("serial port unchanged ({}), ignoring restart", "\"/dev/ttyACM0\"");
    log_line("Available endpoints:\nGET  /api/version\n");
  });
  // The whole text must match. The first entry gains a line end, the second keeps the one it has,
  // and its inner line gets no date.
  const std::regex expected(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} serial port unchanged \("/dev/ttyACM0"\), ignoring restart\n)"
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Available endpoints:\nGET  /api/version\n)");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

}  // namespace
}  // namespace tankwright::base
