// The body of POST /api/cylinders/import: a spreadsheet's CSV. Whatever comes
// in, every row read is a cylinder the register would take, no two rows share
// a serial key, and every refusal names a line of the file.

#include <set>

#include "base/calendar.hpp"
#include "cylinders/import_csv.hpp"
#include "cylinders/serial.hpp"
#include "cylinders/validation.hpp"
#include "fuzz_support.hpp"

using namespace tankwright;
using namespace std::chrono;

namespace {

// Lines as the reader counts them: CR LF, LF and CR alone each end one.
std::size_t countLines(std::string_view text) {
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr year_month_day today = 2026y / December / 17d;
  const auto text = fuzz::text(data, size);
  const auto file = cylinders::parseImport(text, today);
  FUZZ_CHECK(file.rows.size() + file.errors.size() <= cylinders::maxImportRows + 1);
  const auto lines = countLines(text);
  for (const auto& error : file.errors) {
    FUZZ_CHECK(error.line >= 1 && error.line <= lines);
    FUZZ_CHECK(!error.error.empty());
  }
  std::set<std::string> keys;
  for (const auto& row : file.rows) {
    FUZZ_CHECK(keys.insert(cylinders::serialKey(row.Serial)).second);
    // What was read passes the API's own checks unchanged.
    cylinders::CylinderInput input;
    input.Serial = row.Serial;
    input.Owner = row.Owner;
    input.Capacity = row.Capacity;
    input.WorkingPressure = row.WorkingPressure;
    input.Material = row.Material;
    input.HydroDue = base::formatMonth(row.HydroDue);
    input.InspectionDue = base::formatMonth(row.InspectionDue);
    input.OxygenCleanSince = row.OxygenCleanSince ? base::formatDay(*row.OxygenCleanSince) : "";
    input.Notes = row.Notes;
    const auto again = cylinders::validateCylinder(input, today);
    FUZZ_CHECK(again && *again == row);
  }
  return 0;
}
