/*
 * Turns the command line, without the program name, into flags and runs the application with them,
 * returning its exit status.
 */
#include <iostream>
#include <string_view>
#include <vector>

#include "app/flags.hpp"
#include "app/run.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = tankwright::app::parseFlags(args, std::cerr);
  if (!parsed.flags) return parsed.exit_status;
  return tankwright::app::run(*parsed.flags);
}
