#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "base/error.hpp"
#include "serialreader/sample.hpp"

namespace tankwright::serialreader {

// Turns one analyzer line (without its line ending; any bytes at all) into a
// reading. A rejected line has already been logged, one log line per line, so
// callers simply go on with the next one.
std::optional<Sample> ParseLine(std::string_view line);

// Reads digits with at most one dot ("21", ".5", "5.") to the nearest 32-bit
// float. Anything else, and values beyond the float range, are errors.
base::Result<float> parseFloat(std::string_view s);

// Reads "YYYY/MM/DD hh:mm:ss" (one or more blanks between date and time) as
// UTC; the date and time must exist.
base::Result<std::chrono::sys_seconds> parseTimestamp(std::string_view s);

}  // namespace tankwright::serialreader
