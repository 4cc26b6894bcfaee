#pragma once

#include "base/error.hpp"
#include "storage/saver.hpp"
#include "storage/sqlite.hpp"

namespace tankwright::storage {

// Runs rows to the end, handing each row to read; closes them on every way out.
template <class Read>
base::Result<> eachRow(sqlite::Statement& rows, Read read) {
  base::Result<> result;
  while (true) {
    auto row = rows.step();
    if (!row) {
      result = std::unexpected(row.error());
      break;
    }
    if (!*row) break;
    if (auto done = read(rows); !done) {
      result = done;
      break;
    }
  }
  closeRows(rows);
  return result;
}

}  // namespace tankwright::storage
