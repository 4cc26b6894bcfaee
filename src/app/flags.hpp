#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace tankwright::app {

struct Flags {
  std::string port = "21171";
  bool simulate = false;
  std::string dbPath = ".";  // never empty
};

// Either the options to run with, or the exit status to end with at once
// (usage shown: 0; wrong command line: 2).
struct ParsedFlags {
  std::optional<Flags> flags;
  int exit_status = 0;
};

// Parses the arguments after the program name. Messages and the usage text go to err.
ParsedFlags parseFlags(std::span<const std::string_view> args, std::ostream& err);

extern const std::string_view usage_text;

}  // namespace tankwright::app
