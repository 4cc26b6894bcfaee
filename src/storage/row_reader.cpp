/*
 * Turns the current row of a query into typed fields, going by the type SQLite reports for each
 * value rather than the one the table declares. Numbers pass through checked conversions, while
 * text only has NULL refused. readMeasurement reads its ten columns by position and returns at the
 * first failure, so a caller gets a whole entry or an error naming the column.
 */
#include "storage/row_reader.hpp"

#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>

#include <fmt/format.h>

namespace tankwright::storage {

namespace {

base::Error scan_error(const sqlite::Statement& row, int index, std::string_view problem) {
  return base::Error(fmt::format("scan error on column index {}, name \"{}\": {}", index,
                                 row.column_name(index), problem));
}

// Brings whatever the column holds to 64 bits first and checks it against T once at the end, so
// the storage types share one range test.
template <std::integral T>
base::Result<T> readInteger(const sqlite::Statement& row, int index, std::string_view type_name) {
  std::int64_t value = 0;
  switch (row.column_type(index)) {
    case sqlite::ColumnType::integer:
      value = row.column_int64(index);
      break;
    case sqlite::ColumnType::text:
    case sqlite::ColumnType::blob: {
      const auto text = row.column_text(index);
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      // Parsing must use up the whole text: "200.0" stops at the point and fails, as does an empty
      // text, instead of yielding part of a number.
      if (ec != std::errc() || end != text.data() + text.size()) {
        return std::unexpected(scan_error(row, index, fmt::format("converting \"{}\" to {} failed", text, type_name)));
      }
      break;
    }
    case sqlite::ColumnType::real: {
      const double d = row.column_double(index);
      // Whole numbers pass: 200.0 becomes 200, while 200.5 fails, and so does NaN, being unequal
      // even to itself. The limits lie just inside the range of int64, which keeps the cast below
      // defined and turns infinities away.
      if (d != std::trunc(d) || d < -9.2e18 || d > 9.2e18) {
        return std::unexpected(scan_error(row, index, fmt::format("converting {} to {} failed", d, type_name)));
      }
      value = static_cast<std::int64_t>(d);
      break;
    }
    case sqlite::ColumnType::null:
      return std::unexpected(scan_error(row, index, fmt::format("converting NULL to {} is unsupported", type_name)));
  }
  // Without this test, 3000000000 read as int32 would come out of the cast as a different number.
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
    return std::unexpected(scan_error(row, index, fmt::format("value {} out of range for {}", value, type_name)));
  }
  return static_cast<T>(value);
}

base::Result<float> readFloat(const sqlite::Statement& row, int index) {
  switch (row.column_type(index)) {
    case sqlite::ColumnType::integer:
    case sqlite::ColumnType::real:
      return static_cast<float>(row.column_double(index));
    case sqlite::ColumnType::text:
    case sqlite::ColumnType::blob: {
      const auto text = row.column_text(index);
      double value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec != std::errc() || end != text.data() + text.size()) {
        return std::unexpected(scan_error(row, index, fmt::format("converting \"{}\" to float32 failed", text)));
      }
      return static_cast<float>(value);
    }
    case sqlite::ColumnType::null:
      break;
  }
  return std::unexpected(scan_error(row, index, "converting NULL to float32 is unsupported"));
}

}  // namespace

base::Result<std::string> readText(const sqlite::Statement& row, int index) {
  if (row.column_type(index) == sqlite::ColumnType::null) {
    return std::unexpected(scan_error(row, index, "converting NULL to string is unsupported"));
  }
  return std::string(row.column_text(index));
}

base::Result<Measurement> readMeasurement(const sqlite::Statement& row) {
  Measurement m;
  auto id = readInteger<std::int64_t>(row, 0, "int64");
  if (!id) return std::unexpected(id.error());
  m.Id = std::to_string(*id);
  auto timestamp = readInteger<std::int64_t>(row, 1, "int64");
  if (!timestamp) return std::unexpected(timestamp.error());
  m.Timestamp = *timestamp;
  // Listed in column order from index 2, so i = 2 reads column 4 into Temperature; reordering one
  // side alone would fill the wrong fields without an error.
  float* floats[] = {&m.Oxygen, &m.Helium, &m.Temperature, &m.Pressure};
  for (int i = 0; i < 4; ++i) {
    auto value = readFloat(row, 2 + i);
    if (!value) return std::unexpected(value.error());
    *floats[i] = record::round(*value);
  }
  auto tank = readInteger<std::int32_t>(row, 6, "int32");
  if (!tank) return std::unexpected(tank.error());
  m.TankPressure = *tank;
  auto mod = readInteger<std::int32_t>(row, 7, "int32");
  if (!mod) return std::unexpected(mod.error());
  m.Mod = *mod;
  auto blender = readText(row, 8);
  if (!blender) return std::unexpected(blender.error());
  m.Blender = std::move(*blender);
  auto customer = readText(row, 9);
  if (!customer) return std::unexpected(customer.error());
  m.Customer = std::move(*customer);
  return m;
}

}  // namespace tankwright::storage
