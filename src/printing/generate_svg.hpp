#pragma once

#include <string>

#include "base/error.hpp"
#include "printing/print_payload.hpp"

namespace tankwright::printing {

// The job's label as an SVG image: the preview of GeneratePDF's page, drawn
// by the same template. Fails where GeneratePDF fails, with the same texts
// ("failed to generate SVG: ..." where the PDF says "failed to generate PDF").
base::Result<std::string> GenerateSVG(const PrintPayload& payload);

}  // namespace tankwright::printing
