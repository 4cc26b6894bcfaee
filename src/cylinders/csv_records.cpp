#include "cylinders/csv_records.hpp"

#include <boost/algorithm/string/trim.hpp>

namespace tankwright::cylinders {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void CsvRecords::endLine() {
  if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
  ++pos_;
  ++line_;
}

bool CsvRecords::next(CsvRecord& record) {
  if (pos_ >= text_.size()) return false;
  record.line = line_;
  record.cells.assign(1, std::string());
  record.fault.reset();
  // start: only blanks so far; closed: after the closing quote of a quoted cell.
  enum class Cell { start, plain, quoted, closed } state = Cell::start;
  std::size_t quoteLine = 0;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    auto& cell = record.cells.back();
    if (state == Cell::quoted) {
      ++pos_;
      if (c == '"' && pos_ < text_.size() && text_[pos_] == '"') {
        cell += '"';
        ++pos_;
      } else if (c == '"') {
        state = Cell::closed;
      } else {
        cell += c;
        if (c == '\n' || (c == '\r' && (pos_ == text_.size() || text_[pos_] != '\n'))) ++line_;
      }
      continue;
    }
    if (c == '\n' || c == '\r') {
      endLine();
      break;
    }
    ++pos_;
    if (c == separator_) {
      // A line of nothing but separators must not turn two megabytes into
      // millions of cells: past the last a register can have, the rest of
      // the line stays in one cell.
      if (record.cells.size() < maxCsvCells) {
        record.cells.emplace_back();
        state = Cell::start;
      } else {
        cell += c;
        state = Cell::plain;
      }
      continue;
    }
    if (state == Cell::plain) {
      cell += c;
    } else if (state == Cell::closed) {
      // "AB"xyz: whether xyz belongs to the cell is a guess; refused, not taken.
      if (!blank(c) && !record.fault) record.fault = CsvRecord::Fault{line_, "text after a closing quote", base::Code::text_after_quote};
    } else if (c == '"') {
      cell.clear();  // the blanks before the quote
      state = Cell::quoted;
      quoteLine = line_;
    } else {
      cell += c;
      if (!blank(c)) state = Cell::plain;
    }
  }
  // The rest of the file went into one cell: refused, so that no line is lost.
  if (state == Cell::quoted) record.fault = CsvRecord::Fault{quoteLine, "quote is not closed", base::Code::unclosed_quote};
  for (auto& cell : record.cells) boost::algorithm::trim(cell);
  return true;
}

}  // namespace tankwright::cylinders
