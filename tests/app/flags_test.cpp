/*
 * Checks the command-line parser with tables of argument lists, each run through one helper that
 * returns both the parsed result and the text written to the error stream. Accepted lists must
 * yield flags and leave the stream empty. Lists that ask for help or are malformed must yield no
 * flags, a set exit status and the exact message. The last test pins the shape of the usage text
 * those messages end with.
 */
#include "app/flags.hpp"

#include <sstream>

#include <gtest/gtest.h>

namespace tankwright::app {
namespace {

struct Outcome {
  ParsedFlags parsed;
  std::string err;
};

Outcome parse(std::vector<std::string_view> args) {
  std::ostringstream err;
  auto parsed = parseFlags(args, err);
  return {parsed, err.str()};
}

// Options left out keep port 21171, no simulation and path "."; an empty -dbpath= gives "." as
// well. The last of a repeated option counts: --simulate=true and then -simulate=false ends as
// false.
TEST(Flags, AcceptedForms) {
  const struct {
    std::vector<std::string_view> args;
    Flags expected;
  } cases[] = {
      {{}, {"21171", false, "."}},
      {{"-port", "8080"}, {"8080", false, "."}},
      {{"--port=8080", "-dbpath", "/var/lib/x"}, {"8080", false, "/var/lib/x"}},
      {{"-dbpath="}, {"21171", false, "."}},
      {{"-simulate"}, {"21171", true, "."}},
      {{"--simulate=true", "-simulate=false"}, {"21171", false, "."}},
      {{"-simulate=1", "-help=false"}, {"21171", true, "."}},
      {{"-port", "-simulate"}, {"-simulate", false, "."}},  // an option's value may start with a dash
      {{"-port=abc"}, {"abc", false, "."}},                  // not validated here
      // Parsing stops at the first argument that is not an option, or after "--".
      {{"run", "-port", "1"}, {"21171", false, "."}},
      {{"-simulate", "x", "-bogus"}, {"21171", true, "."}},
      {{"--", "-port", "1"}, {"21171", false, "."}},
      {{"-", "-port", "1"}, {"21171", false, "."}},
  };
  for (const auto& c : cases) {
    const auto outcome = parse(c.args);
    // The lines below dereference flags, so a missing value has to end the test here.
    ASSERT_TRUE(outcome.parsed.flags) << outcome.err;
    EXPECT_EQ(outcome.parsed.flags->port, c.expected.port);
    EXPECT_EQ(outcome.parsed.flags->simulate, c.expected.simulate);
    EXPECT_EQ(outcome.parsed.flags->dbPath, c.expected.dbPath);
    EXPECT_EQ(outcome.err, "");
  }
}

// Help does not end the parsing: {"-help", "-x"} still gives status 2 for the unknown -x.
TEST(Flags, HelpAndErrors) {
  const std::string usage(usage_text);
  const struct {
    std::vector<std::string_view> args;
    int status;
    std::string err;
  } cases[] = {
      {{"-help"}, 0, usage},
      {{"--help", "-port", "1"}, 0, usage},
      {{"-h"}, 0, usage},
      {{"-x"}, 2, "flag provided but not defined: -x\n" + usage},
      {{"-help", "-x"}, 2, "flag provided but not defined: -x\n" + usage},
      {{"-port"}, 2, "flag needs an argument: -port\n" + usage},
      {{"-simulate=yes"}, 2, "invalid boolean value \"yes\" for -simulate: parse error\n" + usage},
      {{"---port"}, 2, "bad flag syntax: ---port\n" + usage},
      {{"-=1"}, 2, "bad flag syntax: -=1\n" + usage},
  };
  for (const auto& c : cases) {
    const auto outcome = parse(c.args);
    // front() needs a non-empty list, so a row without arguments cannot be added here.
    EXPECT_FALSE(outcome.parsed.flags) << c.args.front();
    EXPECT_EQ(outcome.parsed.exit_status, c.status) << c.args.front();
    EXPECT_EQ(outcome.err, c.err) << c.args.front();
  }
}

TEST(Flags, UsageTextHasTwentyLines) {
  EXPECT_EQ(std::count(usage_text.begin(), usage_text.end(), '\n'), 20);
  EXPECT_TRUE(usage_text.starts_with("tankwright - Gas Analyzer Monitor\n\nUSAGE:\n"));
  EXPECT_TRUE(usage_text.ends_with("  # Start in simulation mode (no hardware)\n  tankwright -simulate\n"));
}

}  // namespace
}  // namespace tankwright::app
