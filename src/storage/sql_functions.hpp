#pragma once

#include "base/error.hpp"
#include "storage/sqlite.hpp"

namespace tankwright::storage {

// Gives the connection serial_key(text): the key the register compares
// serials by (cylinders::serialKey), so that a search of the log by serial
// finds what a search of the register finds. Deterministic, so SQLite may
// use it anywhere; NULL gives NULL.
base::Result<> addSqlFunctions(sqlite::Database& db);

}  // namespace tankwright::storage
