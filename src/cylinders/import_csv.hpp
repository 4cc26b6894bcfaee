#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/refusal.hpp"
#include "cylinders/cylinder.hpp"

namespace tankwright::cylinders {

inline constexpr std::size_t maxImportBytes = 2 << 20;
inline constexpr std::size_t maxImportRows = 10000;

struct LineError {
  std::size_t line;  // the header is line 1
  std::string error;
  base::Reason reason;
};

struct ImportFile {
  std::vector<Cylinder> rows;
  std::vector<LineError> errors;  // every bad line, in order; none: rows hold the whole file
};

// Reads a register as shops keep it in a spreadsheet: ";" or "," between
// cells, with or without a byte-order mark, the header in German or English
// with its columns in any order, months and days in the usual spellings,
// decimal comma or point. Every row passes validateCylinder for today, and no
// two rows have one serial key.
ImportFile parseImport(std::string_view csv, std::chrono::year_month_day today);

}  // namespace tankwright::cylinders
