// The body of POST /api/cylinders/import: a spreadsheet's CSV. Whatever comes
// in, every row read is a cylinder the register would take, serials are
// unique without regard to case, and every refusal names a line of the file.

#include <set>

#include <boost/algorithm/string/case_conv.hpp>

#include "base/calendar.hpp"
#include "cylinders/import_csv.hpp"
#include "cylinders/validation.hpp"
#include "fuzz_support.hpp"

using namespace tankwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::text(data, size);
  const auto file = cylinders::parseImport(text);
  FUZZ_CHECK(file.rows.size() + file.errors.size() <= cylinders::maxImportRows + 1);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (const auto& error : file.errors) {
    FUZZ_CHECK(error.line >= 1 && error.line <= lines);
    FUZZ_CHECK(!error.error.empty());
  }
  std::set<std::string> serials;
  for (const auto& row : file.rows) {
    FUZZ_CHECK(serials.insert(boost::algorithm::to_lower_copy(row.Serial)).second);
    // What was read passes the API's own checks unchanged.
    cylinders::CylinderInput body;
    body.Serial = row.Serial;
    body.Owner = row.Owner;
    body.Capacity = row.Capacity;
    body.WorkingPressure = row.WorkingPressure;
    body.Material = row.Material;
    body.HydroDue = base::formatMonth(row.HydroDue);
    body.InspectionDue = base::formatMonth(row.InspectionDue);
    body.OxygenCleanSince = row.OxygenCleanSince ? base::formatDay(*row.OxygenCleanSince) : "";
    body.Notes = row.Notes;
    const auto again = cylinders::validateCylinder(body);
    FUZZ_CHECK(again && *again == row);
  }
  return 0;
}
