#pragma once

#include "base/error.hpp"
#include "storage/measurement.hpp"
#include "storage/sqlite.hpp"

namespace tankwright::storage {

// The columns every measurement query selects, in the order readMeasurement expects.
inline constexpr std::string_view measurement_columns =
    "id, timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, blender, customer";

// Reads the current row of a query over measurement_columns. A NULL, or a
// value that does not fit its field, makes the row unreadable.
base::Result<Measurement> readMeasurement(const sqlite::Statement& row);

// Reads one text column; NULL is a read failure.
base::Result<std::string> readText(const sqlite::Statement& row, int index);

}  // namespace tankwright::storage
