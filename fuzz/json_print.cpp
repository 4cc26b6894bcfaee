// Request bodies of POST /api/measurements/print. A request that passes the
// checks is rendered into its label as the print worker would, so hostile
// texts and numbers reach the label layout and the PDF writer. The label
// size and footer, which come from the settings, are read from the same body
// (the decoder ignores keys it does not know), so the fuzzer steers them too.

#include "fuzz_support.hpp"
#include "printing/generate_pdf.hpp"
#include "web/measurements/print/print_request.hpp"
#include "web/request/json_body.hpp"

using namespace tankwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = fuzz::text(data, size);
  web::mprint::PrintRequest req;
  if (!web::mprint::decodePrintRequest(body, req)) return 0;
  if (!web::mprint::validatePrint(req).empty()) return 0;

  // What the settings dialog lets through: any positive size, any footer.
  std::int32_t width = 62;
  std::int32_t height = 29;
  std::string footer;
  if (!web::request::DecodeJSON(body, {{"labelWidth", &width}, {"labelHeight", &height}, {"printerFooter", &footer}}) ||
      width <= 0 || height <= 0) {
    return 0;
  }

  const printing::PrintPayload payload{
      .MetaData = {req.Template, "Label", width, height, footer},
      .Overwrite = req.Label,
      .Orig = {std::nullopt, 1714566896, 32.0f, 0.0f, 22.5f, 1013.2f, 232, 33, "Anna Blender", "Bob Diver"},
  };
  const auto pdf = printing::GeneratePDF(payload);
  if (pdf) FUZZ_CHECK(pdf->starts_with("%PDF-") && pdf->find("%%EOF") != std::string::npos);
  return 0;
}
