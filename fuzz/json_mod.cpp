// POST /api/mod with any body: the answer is 200 with a whole "mod" or 400
// with one of the fixed messages, and always JSON.

#include <boost/json/parse.hpp>

#include "fuzz_support.hpp"
#include "web/mod/handler.hpp"

using namespace tankwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  web::request::Request r;
  r.method = "POST";
  r.path = "/api/mod";
  r.body = fuzz::text(data, size);
  const auto answer = web::mod::HandleCalculateMOD(r);

  boost::system::error_code error;
  const auto parsed = boost::json::parse(answer.body, error);
  FUZZ_CHECK(!error && parsed.is_object());
  const auto& fields = parsed.as_object();
  FUZZ_CHECK(fields.contains("mod") && fields.at("mod").is_int64());
  if (answer.status == 200) {
    FUZZ_CHECK(!fields.contains("error"));
    return 0;
  }
  FUZZ_CHECK(answer.status == 400);
  const auto message = fields.at("error").as_string();
  FUZZ_CHECK(message == "invalid json" || message == "oxygen must be between 0 and 100" ||
             message == "helium must be between 0 and 100");
  return 0;
}
