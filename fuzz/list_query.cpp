// The query string of GET /api/measurements and of its export: whatever is
// sent, the page asked of the database stays within its bounds, a parameter
// that is read back is the decoded text of what was sent, and an export
// either names its error or asks for a range that ends after it starts.

#include <fmt/format.h>

#include "fuzz_support.hpp"
#include "web/measurements/export/export_query.hpp"
#include "web/request/page_query.hpp"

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
    FUZZ_CHECK(query.error().message == web::mexport::invalid_date ||
               query.error().message == web::mexport::from_after_to);
  }
  // A day that reads back is written the same way again.
  if (const auto day = web::mexport::parseDay(r.raw_query)) {
    FUZZ_CHECK(fmt::format("{:04}-{:02}-{:02}", day->year, day->month, day->day) == r.raw_query);
  }
  return 0;
}
