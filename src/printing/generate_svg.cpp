/*
 * Instantiates the shared label template with the SVG page, passing its own wording for a failure.
 */
#include "printing/generate_svg.hpp"

#include "printing/render_label.hpp"
#include "printing/svg_document.hpp"

namespace tankwright::printing {

base::Result<std::string> GenerateSVG(const PrintPayload& payload) {
  return renderLabel<SvgDocument>(payload, "failed to generate SVG");
}

}  // namespace tankwright::printing
