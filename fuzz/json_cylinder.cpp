// Request bodies of POST and PUT /api/cylinders and PUT /api/cylinders/rules:
// a body that passes the checks, written back as the API writes it, reads
// and checks as the same cylinder (or rules) again.

#include <boost/json.hpp>

#include "fuzz_support.hpp"
#include "web/cylinders/model.hpp"
#include "web/cylinders/validation.hpp"

using namespace tankwright;
namespace wc = web::cylinders;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::text(data, size);
  wc::CylinderBody body;
  if (wc::decodeCylinder(text, body)) {
    for (const bool update : {false, true}) {
      auto cylinder = wc::validateCylinder(body, update);
      if (!cylinder) continue;
      if (!cylinder->Id) cylinder->Id = 1;
      response::JsonWriter writer;
      wc::to_json(writer, wc::CylinderAnswer{&*cylinder, {}});
      wc::CylinderBody again;
      FUZZ_CHECK(wc::decodeCylinder(writer.text(), again));
      auto checked = wc::validateCylinder(again, true);
      FUZZ_CHECK(checked);
      checked->Created = cylinder->Created;
      checked->Changed = cylinder->Changed;
      FUZZ_CHECK(*checked == *cylinder);
    }
  }
  cylinders::Rules rules;
  if (wc::decodeRules(text, rules) && wc::validateRules(rules).empty()) {
    response::JsonWriter writer;
    wc::to_json(writer, wc::RulesAnswer{rules});
    cylinders::Rules again;
    FUZZ_CHECK(wc::decodeRules(writer.text(), again));
    FUZZ_CHECK(wc::validateRules(again).empty() && again == rules);
  }
  return 0;
}
