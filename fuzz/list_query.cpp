// The query string of GET /api/measurements and of its export: whatever is
// sent, the page asked of the database stays within its bounds, a parameter
// that is read back is the decoded text of what was sent, and an export
// either names its error or asks for a range that ends after it starts; the
// list reads its period alike and keys its serial search as the register does.

#include <algorithm>

#include "base/calendar.hpp"
#include "cylinders/serial.hpp"
#include "fuzz_support.hpp"
#include "web/measurements/export/export_query.hpp"
#include "web/request/page_query.hpp"
#include "web/request/period.hpp"

using namespace tankwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  web::request::Request r;
  r.method = "GET";
  r.path = "/api/measurements";
  r.raw_query = fuzz::text(data, size);

  const auto page = web::request::pageQuery(r);
  FUZZ_CHECK(page.limit >= 1 && page.limit <= 200);
  FUZZ_CHECK(page.offset >= 0);
  FUZZ_CHECK(page.search == r.query("q").value_or(""));

  // Decoding never makes a text longer, and plain text comes back as it is.
  if (const auto decoded = web::request::unescape_query(r.raw_query)) {
    FUZZ_CHECK(decoded->size() <= r.raw_query.size());
    if (r.raw_query.find_first_of("%+") == std::string::npos) FUZZ_CHECK(*decoded == r.raw_query);
  }
  if (const auto number = web::request::parseInteger(r.raw_query)) {
    FUZZ_CHECK(web::request::parseInteger(std::to_string(*number)) == number);
  }

  const auto query = web::mexport::exportQuery(r);
  if (query) {
    FUZZ_CHECK(query->range.from < query->range.to);
    FUZZ_CHECK(query->range.search == page.search);
    FUZZ_CHECK(query->filename.starts_with("fillbook_") && query->filename.ends_with(".csv"));
  } else {
    FUZZ_CHECK(query.error().message == web::request::invalid_date ||
               query.error().message == web::request::from_after_to);
  }
  // The list reads the period as the export does.
  const auto period = web::request::period(r);
  FUZZ_CHECK(period.has_value() == query.has_value());
  if (period && query) FUZZ_CHECK(period->from == query->range.from && period->to == query->range.to);
  // The log's search by serial: ASCII takes a short way to its key, which
  // must be the key of the whole rules (a letter beyond ASCII in front sends
  // the same text that way).
  if (const auto serial = r.query("serial")) {
    if (std::ranges::all_of(*serial, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      FUZZ_CHECK("\u00E9" + cylinders::serialKey(*serial) == cylinders::serialKey("\u00E9" + *serial));
    }
  }
  // A day that reads back is written the same way again.
  if (const auto day = base::parseDay(r.raw_query)) FUZZ_CHECK(base::formatDay(*day) == r.raw_query);
  return 0;
}
