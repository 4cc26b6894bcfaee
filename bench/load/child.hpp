#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tankwright::bench {

// Starts argv[0] (a path) with stdin from /dev/null and stdout and stderr
// into output. The child gets SIGTERM when this tool dies, so that a
// benchmark cut short leaves nothing running. Throws when it cannot start.
pid_t spawnChild(const std::vector<std::string>& argv, const std::filesystem::path& output);

// SIGTERM, then SIGKILL after grace; waits for the child. Its exit status,
// or nothing when it was killed by a signal or had to be killed.
std::optional<int> stopChild(pid_t pid, std::chrono::milliseconds grace);

}  // namespace tankwright::bench
