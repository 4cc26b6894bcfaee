/*
 * Carries a changed value into a statement parameter and back; on reading, the column's stored
 * type picks the alternative to build.
 */
#include "storage/revision_values.hpp"

#include "record/fill.hpp"

namespace tankwright::storage {

void bindFieldValue(sqlite::Statement& s, int index, const FieldValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    s.bind(index, *number);
  } else if (const auto* decimal = std::get_if<float>(&value)) {
    s.bind(index, static_cast<double>(*decimal));
  } else if (const auto* yes = std::get_if<bool>(&value)) {
    s.bind(index, std::int64_t{*yes ? 1 : 0});
  } else {
    s.bind(index, std::get<std::string>(value));
  }
}

FieldValue readFieldValue(const sqlite::Statement& row, int index, std::string_view field) {
  switch (row.column_type(index)) {
    case sqlite::ColumnType::integer:
      // A bool was bound as 0 or 1, so only the field's name tells it from a number.
      if (field == "retired") return row.column_int64(index) != 0;
      return row.column_int64(index);
    case sqlite::ColumnType::real:
      return record::round(static_cast<float>(row.column_double(index)));
    // Text lands here, and so would a blob or NULL.
    default:
      return std::string(row.column_text(index));
  }
}

}  // namespace tankwright::storage
