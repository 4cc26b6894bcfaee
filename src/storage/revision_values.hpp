#pragma once

#include <string_view>

#include "storage/cylinder_records.hpp"
#include "storage/sqlite.hpp"

namespace tankwright::storage {

// A changed value as a revision keeps it: numbers as numbers, a yes/no as 0
// or 1 (the field says which it is: a cylinder's "retired"), text as text.
void bindFieldValue(sqlite::Statement& s, int index, const FieldValue& value);
FieldValue readFieldValue(const sqlite::Statement& row, int index, std::string_view field);

}  // namespace tankwright::storage
