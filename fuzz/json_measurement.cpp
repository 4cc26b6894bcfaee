// Request bodies of POST and PUT /api/measurements. A body that is read must
// pass through the validation without harm, and what the JSON writer makes
// of the record must read back as the same record.

#include "fuzz_support.hpp"
#include "web/measurements/model.hpp"
#include "web/measurements/validation.hpp"

using namespace tankwright;
using web::measurements::MeasurementBody;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MeasurementBody body;
  if (!web::measurements::decodeMeasurement(fuzz::text(data, size), body)) return 0;
  (void)web::measurements::validateCreate(body.Fill);
  (void)web::measurements::validateUpdate(body.Fill);

  response::JsonWriter writer;
  web::measurements::to_json(writer, storage::LoggedFill{.Entry = body.Fill, .Extras = {}, .SignaturePath = {}});
  MeasurementBody again;
  FUZZ_CHECK(web::measurements::decodeMeasurement(writer.text(), again));
  FUZZ_CHECK(again.Fill == body.Fill);
  return 0;
}
