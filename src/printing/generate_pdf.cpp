#include "printing/generate_pdf.hpp"

#include "printing/haru_document.hpp"
#include "printing/page_layout.hpp"
#include "printing/template_registry.hpp"

namespace tankwright::printing {

base::Result<std::string> GeneratePDF(const PrintPayload& payload) {
  const PrintMetadata& meta = payload.MetaData;
  const auto found = GetTemplate(meta.Template);
  if (!found) return std::unexpected(found.error().wrap("failed to load template"));

  HaruDocument pdf(pageSizeFor(meta.Template, meta.LabelWidth, meta.LabelHeight));
  if (const auto rendered = (*found)->Render(pdf, payload); !rendered) {
    return std::unexpected(rendered.error().wrap("template rendering failed"));
  }
  auto bytes = pdf.output();
  if (!bytes) return std::unexpected(bytes.error().wrap("failed to generate PDF"));
  return bytes;
}

}  // namespace tankwright::printing
