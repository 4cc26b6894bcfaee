#pragma once

#include <filesystem>

#include "base/error.hpp"

namespace tankwright::bench {

// Creates tankwright.db in dir with the program's own schema and default
// settings and fills the blender's log with count entries, a minute apart,
// from a fixed set of names (about one in six matches the search "mu").
// The same count always gives the same file contents.
base::Result<> fillLog(const std::filesystem::path& dir, int count);

// The search text the benchmarks use.
inline constexpr const char* searchText = "mu";

}  // namespace tankwright::bench
