#pragma once

#include <optional>
#include <string>

namespace tankwright::bench {

struct WrkOptions {
  std::string program = "wrk";
  int connections = 16;
  int threads = 1;
  int seconds = 3;
};

struct WrkResult {
  double requestsPerSecond = 0;
  long requests = 0;  // answered in the run
  long failures = 0;  // answers other than 2xx/3xx, and socket errors
};

// Runs wrk against url (with a Lua script when script is not empty);
// nothing when wrk cannot run or its report has no rate or no count.
std::optional<WrkResult> runWrk(const WrkOptions& options, const std::string& url, const std::string& script = {});

}  // namespace tankwright::bench
