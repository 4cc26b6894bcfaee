#pragma once

#include <string>
#include <string_view>

#include "storage/cylinder_records.hpp"

namespace tankwright::web::mexport {

// How a spreadsheet in the settings' language reads a file.
struct CsvFormat {
  char separator;
  char decimal;
  bool dayFirst;  // "DD.MM.YYYY" rather than "YYYY-MM-DD"
  std::string_view language;  // of the findings in words
  std::string_view header;
};

// German for "de", English for every other language.
const CsvFormat& csvFormat(std::string_view language);

// UTF-8's byte-order mark, then the header line: spreadsheets then read
// umlauts as such.
void appendStart(std::string& out, const CsvFormat& format);

// One entry as one line ending in CR LF; its date and time in local time,
// then its cylinder's serial and the findings at the fill, the time of its
// signature and the diver, and the number of its corrections.
void appendRow(std::string& out, const CsvFormat& format, const storage::LoggedFill& fill);

// A day and time in local time as the format writes them, the two joined by
// between: "17.12.2026;14:05:00" or "2026-12-17 14:05:00".
void appendDateTime(std::string& out, const CsvFormat& format, std::int64_t unixSeconds, char between);

// A text cell: a leading "'" where a spreadsheet would run it as a formula,
// then in double quotes (inner quotes doubled) when it holds the separator,
// a quote, CR or LF.
void appendText(std::string& out, std::string_view text, char separator);

}  // namespace tankwright::web::mexport
