/*
 * Takes one job from its payload to the name CUPS gave it. The PDF is rendered before the printer
 * is involved, so a label that cannot be rendered queues nothing. Errors gain a prefix that tells
 * which half failed.
 */
#include "printing/do_print.hpp"

#include "printing/cups_status.hpp"
#include "printing/generate_pdf.hpp"
#include "printing/page_layout.hpp"

namespace tankwright::printing {

base::Result<std::string> doPrint(const PrintPayload& payload, const CupsOptions& options) {
  const PrintMetadata& meta = payload.MetaData;
  const auto bytes = GeneratePDF(payload);
  if (!bytes) return std::unexpected(bytes.error().wrap("failed to generate PDF"));
  const std::string_view orientation = ResolveOrientation(meta.Template, meta.LabelWidth, meta.LabelHeight);
  auto printed = printCUPS(*bytes, meta.Printer, orientation, meta.LabelWidth, meta.LabelHeight, options);
  if (!printed) return std::unexpected(printed.error().wrap("printing failed"));
  return cupsJobFromLpOutput(*printed);
}

}  // namespace tankwright::printing
