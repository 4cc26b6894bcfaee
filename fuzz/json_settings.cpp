// Request bodies of PUT and POST /api/settings: what is read must survive
// the trip to the stored form and back, and the JSON writer's text of it
// must read back as the same settings.

#include "fuzz_support.hpp"
#include "web/settings/model.hpp"

using namespace tankwright;
using web::settings::AppSettings;

namespace {

bool same(const AppSettings& a, const AppSettings& b) {
  return a.Language == b.Language && a.SerialPort == b.SerialPort && a.Printer == b.Printer &&
         a.PrinterFooter == b.PrinterFooter && a.LabelWidth == b.LabelWidth && a.LabelHeight == b.LabelHeight &&
         a.LabelOrientation == b.LabelOrientation && a.DefaultBlender == b.DefaultBlender &&
         a.DefaultPO2 == b.DefaultPO2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AppSettings body;
  if (!web::settings::decodeAppSettings(fuzz::text(data, size), body)) return 0;

  response::JsonWriter writer;
  web::settings::to_json(writer, body);
  AppSettings again;
  FUZZ_CHECK(web::settings::decodeAppSettings(writer.text(), again));
  FUZZ_CHECK(same(body, again));

  // The two fields that are never stored come back empty; the rest as sent.
  const auto stored = web::settings::fromStored(web::settings::toStored(body));
  FUZZ_CHECK(stored.LabelOrientation.empty() && stored.DefaultPO2 == 0);
  FUZZ_CHECK(stored.Language == body.Language && stored.DefaultBlender == body.DefaultBlender &&
             stored.LabelWidth == body.LabelWidth && stored.LabelHeight == body.LabelHeight);
  return 0;
}
