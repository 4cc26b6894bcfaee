#pragma once

#include <string_view>

namespace tankwright::printing {

// The width in millimetres of a Windows-1252 text in Helvetica (or
// Helvetica-Bold) at size points: the standard Adobe glyph widths, taken from
// libharu once, summed exactly as the PDF writer sums them, so that a preview
// measures every text to the same bit as the PDF.
double helveticaWidth(std::string_view winAnsi, bool bold, double size);

}  // namespace tankwright::printing
