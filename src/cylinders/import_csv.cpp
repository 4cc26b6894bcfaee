/*
 * Turns a spreadsheet export into checked cylinders, or into a list of what is wrong with which
 * line. parseImport picks the separator, lets readHeader map columns to cells, then sends each
 * record through readRow, which normalises the spellings of numbers and dates and leaves the
 * register's own rules to validateCylinder. A problem with the header ends the work at once; a bad
 * row is recorded and reading goes on, so one pass reports as many lines as it can. Rows are
 * compared by serial key only after they have passed the checks.
 */
#include "cylinders/import_csv.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <expected>
#include <optional>
#include <unordered_map>

#include <boost/algorithm/string/predicate.hpp>
#include <fmt/format.h>

#include "base/calendar.hpp"
#include "base/utf8.hpp"
#include "cylinders/csv_records.hpp"
#include "cylinders/serial.hpp"
#include "cylinders/validation.hpp"

namespace tankwright::cylinders {

namespace {

using namespace std::chrono;
using base::Code;

// Unscoped, so that a column serves directly as an index into names and into the header's map. The
// order must match names, and the required columns must stay in front of oxygen.
enum Column { serial, owner, capacity, pressure, material, hydro, inspection, oxygen, notes, columnCount };

// German and English names of each column; the last two may be missing.
constexpr std::array<std::array<std::string_view, 2>, columnCount> names = {{
    {"Seriennummer", "Serial"},
    {"Eigentümer", "Owner"},
    {"Volumen l", "Capacity l"},
    {"Betriebsdruck bar", "Working pressure bar"},
    {"Material", "Material"},
    {"Hydro fällig", "Hydro due"},
    {"Prüfung fällig", "Inspection due"},
    {"Sauerstoffrein seit", "Oxygen clean since"},
    {"Notizen", "Notes"},
}};
constexpr int requiredColumns = oxygen;

// Cells arrive trimmed, so a line of only separators and blanks, such as "; ;;", counts as blank.
bool blank(const CsvRecord& record) {
  return std::ranges::all_of(record.cells, [](const std::string& cell) { return cell.empty(); });
}

// Empty text is refused, which is why decimal takes neither "12," nor ",5".
bool digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The length limits tell a year from a month. from_chars may stop early without an error, so the
// end is compared too: "1a" would otherwise read as 1.
std::optional<unsigned> number(std::string_view text, std::size_t minDigits, std::size_t maxDigits) {
  if (text.size() < minDigits || text.size() > maxDigits) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// YYYY-MM, YYYY/MM, MM/YYYY or MM.YYYY; a two-digit year is refused, since
// 05/06 could be either.
std::expected<year_month, base::Refused> readMonth(std::string_view text, std::string_view field,
                                                  std::string_view words) {
  // Only the first separator splits the text. A full date such as "2026-03-15" leaves "03-15" on
  // the right, which is too long for a month and is refused.
  const auto at = text.find_first_of("-/.");
  std::optional<unsigned> year;
  std::optional<unsigned> month;
  if (at != std::string_view::npos) {
    const auto left = text.substr(0, at);
    const auto right = text.substr(at + 1);
    // The separator limits the order of the parts: "2026-03" and "2026/03" put the year first,
    // "03/2026" and "03.2026" put it last, while "2026.03" and "03-2026" match neither branch and
    // end as not a month.
    if (left.size() == 4 && text[at] != '.') {
      year = number(left, 4, 4);
      month = number(right, 1, 2);
    } else if (right.size() == 4 && text[at] != '-') {
      month = number(left, 1, 2);
      year = number(right, 4, 4);
    } else if (right.size() == 2 && left.size() <= 2) {
      return std::unexpected(base::refuse(fmt::format("{} \"{}\" has a two-digit year", words, text),
                                          Code::two_digit_year, {{"field", field}, {"value", text}}));
    }
  }
  // number only checks digits and length; year 0 is stopped here and month 13 by ok().
  if (year && month && *year >= 1) {
    const year_month ym{std::chrono::year(static_cast<int>(*year)), std::chrono::month(*month)};
    if (ym.ok()) return ym;
  }
  return std::unexpected(base::refuse(fmt::format("{} \"{}\" is not a month (YYYY-MM, MM/YYYY, MM.YYYY)", words, text),
                                      Code::not_a_month, {{"field", field}, {"value", text}}));
}

// YYYY-MM-DD or DD.MM.YYYY.
std::expected<std::string, base::Refused> readDay(std::string_view text) {
  // An empty cell or an absent column is no error: the empty string goes through to
  // validateCylinder, which leaves the cleaning date unset.
  if (text.empty()) return std::string();
  std::optional<year_month_day> day = base::parseDay(text);
  if (!day) {
    const auto first = text.find('.');
    const auto second = text.find('.', first == std::string_view::npos ? text.size() : first + 1);
    if (second != std::string_view::npos) {
      const auto d = number(text.substr(0, first), 1, 2);
      const auto m = number(text.substr(first + 1, second - first - 1), 1, 2);
      const auto y = number(text.substr(second + 1), 4, 4);
      if (d && m && y && *y >= 1) {
        const year_month_day date{std::chrono::year(static_cast<int>(*y)) / std::chrono::month(*m) /
                                  std::chrono::day(*d)};
        // Catches days the calendar lacks, such as 31.02.2026, whose parts are each plausible.
        if (date.ok()) day = date;
      }
    }
  }
  if (!day) {
    return std::unexpected(base::refuse(fmt::format("oxygen clean since \"{}\" is not a day (YYYY-MM-DD, DD.MM.YYYY)", text),
                                        Code::not_a_day, {{"field", "oxygenCleanSince"}, {"value", text}}));
  }
  return base::formatDay(*day);
}

// Digits with at most one decimal comma or point: a sign, an exponent or
// "inf" is no number a spreadsheet writes for a cylinder.
std::optional<double> decimal(std::string text) {
  // A second mark falls into the part after the first and fails the digits check, so "1.234,5" is
  // refused, while "12,5" becomes 12.5.
  const auto point = text.find_first_of(",.");
  if (!digits(std::string_view(text).substr(0, point))) return std::nullopt;
  if (point != std::string::npos) {
    if (!digits(std::string_view(text).substr(point + 1))) return std::nullopt;
    text[point] = '.';
  }
  double value = 0;
  // from_chars knows only the point, whatever the locale, hence the replacement above. The end
  // needs no check, as each character has been vetted already; an error is left for a value too
  // large for a double.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

// Which cell holds which column; the header's problem otherwise.
std::expected<std::array<std::optional<std::size_t>, columnCount>, base::Refused> readHeader(
    const CsvRecord& header) {
  std::array<std::optional<std::size_t>, columnCount> at;
  for (std::size_t cell = 0; cell < header.cells.size(); ++cell) {
    for (int column = 0; column < columnCount; ++column) {
      for (const auto name : names[column]) {
        // The first matching cell wins when a header name occurs twice. Headers that match no name
        // are ignored, so a shop's own columns do no harm.
        if (boost::algorithm::iequals(header.cells[cell], name) && !at[column]) at[column] = cell;
      }
    }
  }
  for (int column = 0; column < requiredColumns; ++column) {
    if (!at[column]) {
      return std::unexpected(
          base::refuse(fmt::format("the header has no column \"{}\" or \"{}\"", names[column][0], names[column][1]),
                       Code::missing_column, {{"german", names[column][0]}, {"english", names[column][1]}}));
    }
  }
  return at;
}

// Gives the cylinder of one record or the first problem found in it, so a line with two mistakes
// shows the second only after the first is corrected.
std::expected<Cylinder, base::Refused> readRow(const CsvRecord& record,
                                            const std::array<std::optional<std::size_t>, columnCount>& at,
                                            year_month_day today) {
  const auto cell = [&](Column column) -> std::string_view {
    // A row may be shorter than the header. Its missing cells read as empty, which is fine for
    // notes but makes a missing capacity fail as not a number.
    if (!at[column] || *at[column] >= record.cells.size()) return {};
    return record.cells[*at[column]];
  };
  // Checked before the rest, and for unmapped cells too, because the messages further down quote
  // cell text.
  for (const auto& text : record.cells) {
    if (!base::utf8_length(text)) return std::unexpected(base::refuse("the line is not UTF-8 text", Code::not_utf8));
  }
  CylinderInput body;
  body.Serial = cell(serial);
  body.Owner = cell(owner);
  body.Material = cell(material);
  body.Notes = cell(notes);
  const auto litres = decimal(std::string(cell(capacity)));
  if (!litres) {
    return std::unexpected(base::refuse(fmt::format("capacity \"{}\" is not a number", cell(capacity)),
                                        Code::not_a_number, {{"field", "capacity"}, {"value", cell(capacity)}}));
  }
  // Out of range values are left to the range check's message.
  body.Capacity = static_cast<float>(std::clamp(*litres, -1.0, 1000.0));
  const auto bar = decimal(std::string(cell(pressure)));
  // Judged by value and not by spelling: "232,0" is accepted as 232, "232,5" is refused.
  if (!bar || *bar != std::trunc(*bar)) {
    return std::unexpected(base::refuse(fmt::format("working pressure \"{}\" is not a whole number", cell(pressure)),
                                        Code::not_a_whole_number,
                                        {{"field", "workingPressure"}, {"value", cell(pressure)}}));
  }
  // Converting a double beyond the range of int32 is undefined, so it is clamped first. The bounds
  // lie outside the accepted 1 to 350: 99999999999 becomes 1000 and still fails the range check.
  body.WorkingPressure = static_cast<std::int32_t>(std::clamp(*bar, -1.0, 1000.0));
  const auto hydroDue = readMonth(cell(hydro), "hydroDue", "hydro due");
  if (!hydroDue) return std::unexpected(hydroDue.error());
  // validateCylinder reads months as text in the register's form, so "03/2026" is handed on as
  // "2026-03".
  body.HydroDue = base::formatMonth(*hydroDue);
  const auto inspectionDue = readMonth(cell(inspection), "inspectionDue", "inspection due");
  if (!inspectionDue) return std::unexpected(inspectionDue.error());
  body.InspectionDue = base::formatMonth(*inspectionDue);
  const auto cleanSince = readDay(cell(oxygen));
  if (!cleanSince) return std::unexpected(cleanSince.error());
  body.OxygenCleanSince = *cleanSince;
  auto cylinder = validateCylinder(body, today);
  if (!cylinder) return std::unexpected(std::move(cylinder.error()));
  return std::move(*cylinder);
}

}  // namespace

ImportFile parseImport(std::string_view csv, year_month_day today) {
  ImportFile file;
  // Left in place, the mark would become part of the first header name, and that column would not
  // be recognised.
  if (csv.starts_with("\xEF\xBB\xBF")) csv.remove_prefix(3);
  // Without a line end this is npos, and the substr below takes the whole text.
  const auto headerEnd = csv.find_first_of("\r\n");
  // The header names the separator: spreadsheets in German write ";".
  const char separator = csv.substr(0, headerEnd).find(';') != std::string_view::npos ? ';' : ',';
  CsvRecords records(csv, separator);
  CsvRecord record;
  if (!records.next(record)) {
    file.errors.push_back({1, "the file is empty", {Code::empty_file, {}}});
    return file;
  }
  if (record.fault) {
    file.errors.push_back({record.fault->line, std::move(record.fault->error), {record.fault->code, {}}});
    return file;
  }
  const auto at = readHeader(record);
  if (!at) {
    file.errors.push_back({record.line, at.error().message, at.error().reason});
    return file;
  }
  // Serial keys (as the register compares serials) and their lines.
  std::unordered_map<std::string, std::size_t> seen;
  // The order of the steps matters: blank records cost nothing, the row limit comes before the
  // costly checks, and a serial is remembered only once its row is valid.
  while (records.next(record)) {
    // A faulty record can have nothing but empty cells, as with a lone quote that is not closed;
    // it must be reported, not skipped.
    if (!record.fault && blank(record)) continue;
    // Errors count as well as rows, so a file of nothing but bad lines is bounded too. The message
    // about the limit is added on top of that number.
    if (file.rows.size() + file.errors.size() >= maxImportRows) {
      file.errors.push_back({record.line, fmt::format("the file has more than {} rows", maxImportRows),
                             {Code::too_many_rows, {{"max", static_cast<std::int64_t>(maxImportRows)}}}});
      break;
    }
    if (record.fault) {
      file.errors.push_back({record.fault->line, std::move(record.fault->error), {record.fault->code, {}}});
      continue;
    }
    auto row = readRow(record, *at, today);
    if (!row) {
      file.errors.push_back({record.line, std::move(row.error().message), std::move(row.error().reason)});
      continue;
    }
    const auto [first, added] = seen.emplace(serialKey(row->Serial), record.line);
    if (!added) {
      file.errors.push_back({record.line, fmt::format("serial {} is on line {} already", row->Serial, first->second),
                             {Code::duplicate_serial,
                              {{"serial", row->Serial}, {"firstLine", static_cast<std::int64_t>(first->second)}}}});
      continue;
    }
    file.rows.push_back(std::move(*row));
  }
  return file;
}

}  // namespace tankwright::cylinders
