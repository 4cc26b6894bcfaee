/*
 * Translates between rows of the cylinder register and the Cylinder and Rules structs, by column
 * position. Reading follows the order of cylinder_columns, so a column added or moved there has to
 * be matched by the indexes in readCylinder. Binding leaves out the id, which puts each field one
 * index lower than in reading. Stored text that does not parse as a month or day becomes an error
 * naming its column, not a default.
 */
#include "storage/cylinder_rows.hpp"

#include <fmt/format.h>

#include "base/calendar.hpp"
#include "record/fill.hpp"
#include "storage/each_row.hpp"
#include "storage/saver.hpp"

namespace tankwright::storage {

namespace {

base::Error unreadable(std::string_view column, std::string_view text) {
  return base::Error(fmt::format("cylinder column {} holds \"{}\"", column, text));
}

}  // namespace

const std::string select_cylinders = fmt::format("SELECT {} FROM cylinders ", cylinder_columns);

// The same columns of the cylinder "c" in a join.
const std::string cylinder_columns_joined = [] {
  std::string columns(cylinder_columns);
  for (std::size_t at = columns.find(", "); at != std::string::npos; at = columns.find(", ", at + 4)) {
    columns.replace(at, 2, ", c.");
  }
  return columns;
}();

// The rules from column first on; the defaults where the row is missing.
cylinders::Rules readRulesAt(const sqlite::Statement& row, int first) {
  cylinders::Rules rules;
  // An outer join that finds no row gives NULL in each of its columns, so the first one answers
  // for all five.
  if (row.column_type(first) == sqlite::ColumnType::null) return rules;
  rules.HydroMonths = static_cast<std::int32_t>(row.column_int64(first));
  rules.InspectionMonths = static_cast<std::int32_t>(row.column_int64(first + 1));
  rules.OxygenCleanMonths = static_cast<std::int32_t>(row.column_int64(first + 2));
  rules.OxygenThreshold = record::round(static_cast<float>(row.column_double(first + 3)));
  rules.DueSoonDays = static_cast<std::int32_t>(row.column_int64(first + 4));
  return rules;
}

base::Result<cylinders::Cylinder> readCylinder(const sqlite::Statement& row) {
  // Covers the 13 names in cylinder_columns. SQLite hands out NULL as 0 or empty text, so without
  // this check a missing value would pass for a real one.
  for (int i = 0; i < 13; ++i) {
    if (row.column_type(i) == sqlite::ColumnType::null) return std::unexpected(unreadable(row.column_name(i), "NULL"));
  }
  cylinders::Cylinder c;
  c.Id = row.column_int64(0);
  c.Serial = row.column_text(1);
  c.Owner = row.column_text(2);
  c.Capacity = record::round(static_cast<float>(row.column_double(3)));
  c.WorkingPressure = static_cast<std::int32_t>(row.column_int64(4));
  c.Material = row.column_text(5);
  const auto hydro = base::parseMonth(row.column_text(6));
  if (!hydro) return std::unexpected(unreadable("hydro_due", row.column_text(6)));
  c.HydroDue = *hydro;
  const auto inspection = base::parseMonth(row.column_text(7));
  if (!inspection) return std::unexpected(unreadable("inspection_due", row.column_text(7)));
  c.InspectionDue = *inspection;
  // Empty text means no oxygen cleaning is recorded and leaves the optional unset; text that is
  // there but is no day is an error.
  if (const auto since = row.column_text(8); !since.empty()) {
    c.OxygenCleanSince = base::parseDay(since);
    if (!c.OxygenCleanSince) return std::unexpected(unreadable("oxygen_clean_since", since));
  }
  c.Notes = row.column_text(9);
  c.Retired = row.column_int64(10) != 0;
  c.Created = row.column_int64(11);
  c.Changed = row.column_int64(12);
  return c;
}

// Binds the cylinder's fields from serial to retired, from index 0 on.
void bindCylinder(sqlite::Statement& s, const cylinders::Cylinder& c) {
  // Serial is index 0 here but column 1 in readCylinder. Created and changed are not bound, so a
  // statement that sets them, or picks a row by id, binds those itself from index 10 on.
  s.bind(0, c.Serial);
  s.bind(1, c.Owner);
  s.bind(2, static_cast<double>(record::round(c.Capacity)));
  s.bind(3, std::int64_t{c.WorkingPressure});
  s.bind(4, c.Material);
  s.bind(5, base::formatMonth(c.HydroDue));
  s.bind(6, base::formatMonth(c.InspectionDue));
  // Written as empty text, not NULL, because readCylinder refuses a row with a NULL in it.
  s.bind(7, c.OxygenCleanSince ? base::formatDay(*c.OxygenCleanSince) : std::string());
  s.bind(8, c.Notes);
  s.bind(9, std::int64_t{c.Retired ? 1 : 0});
}

base::Result<std::int64_t> countRows(sqlite::Statement& count) {
  auto row = count.step();
  if (!row) return std::unexpected(row.error());
  const std::int64_t total = *row ? count.column_int64(0) : 0;
  closeRows(count);
  return total;
}


base::Result<std::optional<cylinders::Cylinder>> readOneCylinder(sqlite::Statement& rows) {
  std::optional<cylinders::Cylinder> found;
  auto read = eachRow(rows, [&](const sqlite::Statement& row) -> base::Result<> {
    auto cylinder = readCylinder(row);
    // An error returned here ends the walk, and eachRow still closes the statement before handing
    // the error back.
    if (!cylinder) return std::unexpected(cylinder.error());
    found = std::move(*cylinder);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  // Without a row this is an empty optional and no error, so callers can tell a missing cylinder
  // from a failed read.
  return found;
}

}  // namespace tankwright::storage
