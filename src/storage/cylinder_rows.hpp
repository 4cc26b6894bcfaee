#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "cylinders/cylinder.hpp"
#include "storage/sqlite.hpp"

namespace tankwright::storage {

// The register's columns, in the order readCylinder expects.
inline constexpr std::string_view cylinder_columns =
    "id, serial, owner, capacity, working_pressure, material, hydro_due, inspection_due, oxygen_clean_since, notes, "
    "retired, created, changed";

extern const std::string select_cylinders;
// The same columns of the cylinder "c" in a join.
extern const std::string cylinder_columns_joined;

// The rules from column first on; the defaults where the row is missing.
cylinders::Rules readRulesAt(const sqlite::Statement& row, int first);

// Reads the current row of a query over cylinder_columns.
base::Result<cylinders::Cylinder> readCylinder(const sqlite::Statement& row);

// The first row of a query over cylinder_columns, if there is one.
base::Result<std::optional<cylinders::Cylinder>> readOneCylinder(sqlite::Statement& rows);

// Binds the cylinder's fields from serial to retired, from index 0 on.
void bindCylinder(sqlite::Statement& s, const cylinders::Cylinder& c);

// The single count of a COUNT(*) query.
base::Result<std::int64_t> countRows(sqlite::Statement& count);

}  // namespace tankwright::storage
