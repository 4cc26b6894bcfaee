#pragma once

#include <chrono>
#include <string>

namespace tankwright::devices {

// Where discovery looks and how long it waits. The program uses the
// defaults; tests point them at a folder of their own and a short limit.
struct Discovery {
  std::string dev = "/dev";
  // A stuck CUPS must not hold the settings dialog's request forever.
  std::chrono::milliseconds lpstat_limit = std::chrono::seconds(10);
};

}  // namespace tankwright::devices
