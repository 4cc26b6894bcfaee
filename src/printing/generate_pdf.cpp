/*
 * Instantiates the shared label template with the libharu page and supplies the wording for a
 * failure.
 */
#include "printing/generate_pdf.hpp"

#include "printing/haru_document.hpp"
#include "printing/render_label.hpp"

namespace tankwright::printing {

base::Result<std::string> GeneratePDF(const PrintPayload& payload) {
  return renderLabel<HaruDocument>(payload, "failed to generate PDF");
}

}  // namespace tankwright::printing
