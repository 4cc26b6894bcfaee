// Request bodies of POST and PUT /api/cylinders and PUT /api/cylinders/rules:
// a body that passes the checks, written back as the API writes it, reads
// and checks as the same cylinder (or rules) again.

#include <boost/json.hpp>

#include "cylinders/validation.hpp"
#include "fuzz_support.hpp"
#include "web/cylinders/model.hpp"

using namespace tankwright;
using namespace std::chrono;
namespace wc = web::cylinders;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr year_month_day today = 2026y / December / 17d;
  const auto text = fuzz::text(data, size);
  wc::CylinderBody body;
  if (wc::decodeCylinder(text, body)) {
    if (auto cylinder = cylinders::validateCylinder(body.Fields, today)) {
      cylinder->Id = 1;
      response::JsonWriter writer;
      wc::to_json(writer, wc::CylinderAnswer{&*cylinder, {}});
      wc::CylinderBody again;
      FUZZ_CHECK(wc::decodeCylinder(writer.text(), again));
      FUZZ_CHECK(again.Id == "1");
      auto checked = cylinders::validateCylinder(again.Fields, today);
      FUZZ_CHECK(checked);
      checked->Id = cylinder->Id;
      checked->Created = cylinder->Created;
      checked->Changed = cylinder->Changed;
      FUZZ_CHECK(*checked == *cylinder);
    }
  }
  cylinders::Rules rules;
  if (wc::decodeRules(text, rules) && !cylinders::validateRules(rules)) {
    response::JsonWriter writer;
    wc::to_json(writer, wc::RulesAnswer{rules});
    cylinders::Rules again;
    FUZZ_CHECK(wc::decodeRules(writer.text(), again));
    FUZZ_CHECK(!cylinders::validateRules(again) && again == rules);
  }
  return 0;
}
