#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "printing/page_layout.hpp"
#include "printing/print_payload.hpp"
#include "printing/template_registry.hpp"

namespace tankwright::printing {

// The one road from a job to a drawn label, whatever draws it: look the
// template up, make the page for it, let it draw, take the output. Failures
// read "failed to load template: ...", "template rendering failed: ..." or
// "<outputFailure>: ...".
template <std::derived_from<Document> Doc>
base::Result<std::string> renderLabel(const PrintPayload& payload, std::string_view outputFailure) {
  const PrintMetadata& meta = payload.MetaData;
  const auto found = GetTemplate(meta.Template);
  if (!found) return std::unexpected(found.error().wrap("failed to load template"));

  Doc document(pageSizeFor(meta.Template, meta.LabelWidth, meta.LabelHeight));
  if (const auto rendered = (*found)->Render(document, payload); !rendered) {
    return std::unexpected(rendered.error().wrap("template rendering failed"));
  }
  auto bytes = document.output();
  if (!bytes) return std::unexpected(bytes.error().wrap(outputFailure));
  return bytes;
}

}  // namespace tankwright::printing
