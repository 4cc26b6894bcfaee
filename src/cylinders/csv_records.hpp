#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/refusal.hpp"

namespace tankwright::cylinders {

// Room for every column of a register and as many of a spreadsheet's own.
inline constexpr std::size_t maxCsvCells = 64;

// One record of a CSV file: its cells (trimmed) and the line it starts on
// (the first is 1). fault says why the record cannot be read as it stands;
// its line is where the fault is.
struct CsvRecord {
  std::size_t line = 0;
  std::vector<std::string> cells;
  struct Fault {
    std::size_t line;
    std::string error;
    base::Code code;
  };
  std::optional<Fault> fault;
};

// Splits a file into records as spreadsheets write them: cells between
// separators, lines ended by CR LF, LF or CR alone. A cell that starts with a
// double quote runs to the closing quote and may hold separators, line breaks
// and doubled quotes; elsewhere a quote is just a character.
class CsvRecords {
 public:
  CsvRecords(std::string_view text, char separator) : text_(text), separator_(separator) {}

  // The next record; false at the end of the file.
  bool next(CsvRecord& record);

 private:
  // Steps over the line end at pos_ (CR LF counts as one).
  void endLine();

  std::string_view text_;
  char separator_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace tankwright::cylinders
