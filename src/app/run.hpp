#pragma once

#include "app/flags.hpp"

namespace tankwright::app {

// Runs the program with the parsed options until it is told to stop; returns
// the exit status. Tasks still running when it returns are not waited for.
int run(const Flags& flags);

}  // namespace tankwright::app
