/*
 * Reads the command line from left to right into a Flags value or an exit status. A bad argument
 * returns at once through fail, which writes the message and usage text and gives status 2. A
 * -help is only remembered until the loop ends, so a later bad option still wins over it.
 */
#include "app/flags.hpp"

#include <array>

namespace tankwright::app {

const std::string_view usage_text =
    "tankwright - Gas Analyzer Monitor\n"
    "\n"
    "USAGE:\n"
    "  tankwright [OPTIONS]\n"
    "\n"
    "OPTIONS:\n"
    "  -port <number>     Web server port (default: 21171)\n"
    "  -dbpath <dir>      Directory for the database\n"
    "  -simulate          Run serial reader in simulator mode (no hardware required)\n"
    "  -help              Show this help message\n"
    "\n"
    "EXAMPLES:\n"
    "  # Start with auto-detected serial port\n"
    "  tankwright\n"
    "\n"
    "  # Start on custom web port\n"
    "  tankwright -port 8080\n"
    "\n"
    "  # Start in simulation mode (no hardware)\n"
    "  tankwright -simulate\n";

namespace {

// Only these exact spellings count; "yes" or "tRUE" gives nullopt, which parseFlags reports as an
// error rather than reading it as false.
std::optional<bool> parse_bool(std::string_view text) {
  static constexpr std::array<std::string_view, 6> yes = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> no = {"0", "f", "F", "FALSE", "false", "False"};
  for (auto y : yes) {
    if (text == y) return true;
  }
  for (auto n : no) {
    if (text == n) return false;
  }
  return std::nullopt;
}

ParsedFlags fail(std::ostream& err, std::string_view message) {
  err << message << '\n' << usage_text;
  return {std::nullopt, 2};
}

}  // namespace

ParsedFlags parseFlags(std::span<const std::string_view> args, std::ostream& err) {
  Flags flags;
  bool help = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;  // the first argument that is not an option ends parsing
    std::size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) break;  // "--" ends the options
    }
    std::string_view name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return fail(err, "bad flag syntax: " + std::string(arg));
    }
    std::optional<std::string_view> value;
    // Only the first '=' splits: -dbpath=a=b gives the value "a=b", and -port= gives a value that
    // is present but empty.
    if (const auto eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }

    if (name == "help" || name == "simulate") {
      bool on = true;
      // A switch takes its value only after '=': "-simulate false" turns it on, then parsing ends
      // at "false".
      if (value) {
        const auto parsed = parse_bool(*value);
        if (!parsed) {
          return fail(err, "invalid boolean value \"" + std::string(*value) + "\" for -" + std::string(name) +
                               ": parse error");
        }
        on = *parsed;
      }
      (name == "help" ? help : flags.simulate) = on;
    } else if (name == "port" || name == "dbpath") {
      if (!value) {
        if (i + 1 >= args.size()) return fail(err, "flag needs an argument: -" + std::string(name));
        // Moves past the value so the loop does not read it as an option; "-port -help" makes
        // "-help" the port.
        value = args[++i];
      }
      (name == "port" ? flags.port : flags.dbPath) = std::string(*value);
    } else if (name == "h") {
      // Unlike -help, this ends at once, leaving later arguments unchecked.
      err << usage_text;
      return {std::nullopt, 0};
    } else {
      return fail(err, "flag provided but not defined: -" + std::string(name));
    }
  }
  if (help) {
    err << usage_text;
    return {std::nullopt, 0};
  }
  // An explicit -dbpath= would otherwise leave the path empty.
  if (flags.dbPath.empty()) flags.dbPath = ".";
  return {flags, 0};
}

}  // namespace tankwright::app
