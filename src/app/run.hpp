#pragma once

#include "app/flags.hpp"

namespace tankwright::app {

// Runs the program with the parsed options until it is told to stop, then
// ends the process with its exit status. Only a start-up that fails before
// any task runs returns (with the status to exit with).
int run(const Flags& flags);

}  // namespace tankwright::app
