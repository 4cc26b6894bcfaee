// Request bodies of POST and PUT /api/measurements. A body that is read must
// pass through the validation without harm, and what the JSON writer makes
// of the record must read back as the same record.

#include "fuzz_support.hpp"
#include "web/measurements/model.hpp"
#include "web/measurements/validation.hpp"

using namespace tankwright;
using web::measurements::JsonMeasurement;

namespace {

bool same(const JsonMeasurement& a, const JsonMeasurement& b) {
  return a.Id == b.Id && a.Timestamp == b.Timestamp && a.Helium == b.Helium && a.Oxygen == b.Oxygen &&
         a.Temperature == b.Temperature && a.Pressure == b.Pressure && a.TankPressure == b.TankPressure &&
         a.Mod == b.Mod && a.Blender == b.Blender && a.Customer == b.Customer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JsonMeasurement body;
  if (!web::measurements::decodeMeasurement(fuzz::text(data, size), body)) return 0;
  (void)web::measurements::validateCreate(body);
  (void)web::measurements::validateUpdate(body);

  response::JsonWriter writer;
  web::measurements::to_json(writer, body);
  JsonMeasurement again;
  FUZZ_CHECK(web::measurements::decodeMeasurement(writer.text(), again));
  FUZZ_CHECK(same(body, again));
  return 0;
}
