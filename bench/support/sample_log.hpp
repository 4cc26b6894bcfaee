#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tankwright::bench {

// Creates tankwright.db in dir with the program's own schema and default
// settings and fills the blender's log with count entries, a minute apart,
// from a fixed set of names (about one in six matches the search "mu").
// The same count always gives the same file contents.
base::Result<> fillLog(const std::filesystem::path& dir, int count);

// Adds count cylinders to the register of the file fillLog made: serials
// "SN-00001" on, owners from the log's customers, every tenth out of test.
base::Result<> fillRegister(const std::filesystem::path& dir, int count);

// Links every entry of the log to a cylinder of the register fillRegister
// made (entry i to cylinder (i - 1) % cylinders + 1), each fill keeping the
// cylinder's serial as it was.
base::Result<> linkFills(const std::filesystem::path& dir, int cylinders);

// Signs the first count entries of the log, each with a drawn signature of
// about a hundred points.
base::Result<> signEntries(const std::filesystem::path& dir, int count);

// The same cylinders as a spreadsheet's CSV, their serials from first on.
std::string registerCsv(int first, int count);

// Cylinder i of that register (from 1): its serial and its owner.
std::string registerSerial(int i);
std::string_view registerOwner(int i);

// The search text the benchmarks use.
inline constexpr const char* searchText = "mu";

}  // namespace tankwright::bench
