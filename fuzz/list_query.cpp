// The query string of GET /api/measurements: whatever is sent, the page
// asked of the database stays within its bounds, and a parameter that is
// read back is the decoded text of what was sent.

#include "fuzz_support.hpp"
#include "web/measurements/query.hpp"

using namespace tankwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  web::request::Request r;
  r.method = "GET";
  r.path = "/api/measurements";
  r.raw_query = fuzz::text(data, size);

  const auto page = web::measurements::pageQuery(r);
  FUZZ_CHECK(page.limit >= 1 && page.limit <= 200);
  FUZZ_CHECK(page.offset >= 0);
  FUZZ_CHECK(page.search == r.query("q").value_or(""));

  // Decoding never makes a text longer, and plain text comes back as it is.
  if (const auto decoded = web::request::unescape_query(r.raw_query)) {
    FUZZ_CHECK(decoded->size() <= r.raw_query.size());
    if (r.raw_query.find_first_of("%+") == std::string::npos) FUZZ_CHECK(*decoded == r.raw_query);
  }
  if (const auto number = web::measurements::parseInteger(r.raw_query)) {
    FUZZ_CHECK(web::measurements::parseInteger(std::to_string(*number)) == number);
  }
  return 0;
}
