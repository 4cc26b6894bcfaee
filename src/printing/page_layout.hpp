#pragma once

#include <cstdint>
#include <string_view>

#include "printing/document.hpp"

namespace tankwright::printing {

// "P" or "L". The blender label is drawn on a page whose width is the
// shorter side of the label, the tank labels on one whose width is the
// longer side; the orientation tells CUPS to turn the page onto the label
// where the two differ in shape. Unknown names count as "analyze_label".
std::string_view ResolveOrientation(std::string_view templateName, std::int32_t labelWidth,
                                    std::int32_t labelHeight);

// The PDF page: width × height for "P", height × width for "L".
PageSize pageSizeFor(std::string_view templateName, std::int32_t labelWidth, std::int32_t labelHeight);

}  // namespace tankwright::printing
