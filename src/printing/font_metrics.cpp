#include "printing/font_metrics.hpp"

#include <array>

#include <hpdf.h>

#include "printing/cell_layout.hpp"

namespace tankwright::printing {

namespace {

using Widths = std::array<HPDF_UINT, 256>;

struct Metrics {
  Widths regular{};
  Widths bold{};
};

void ignoreErrors(HPDF_STATUS, HPDF_STATUS, void*) {}

Widths widthsOf(HPDF_Doc doc, const char* name) {
  Widths widths{};
  const HPDF_Font font = HPDF_GetFont(doc, name, "WinAnsiEncoding");
  if (font == nullptr) return widths;
  for (unsigned code = 1; code < widths.size(); ++code) {
    const HPDF_BYTE byte = static_cast<HPDF_BYTE>(code);
    widths[code] = HPDF_Font_TextWidth(font, &byte, 1).width;
  }
  return widths;
}

// libharu's tables are read through a document of its own; the copy is made
// once, so previews on several threads share it without touching libharu.
const Metrics& metrics() {
  static const Metrics table = [] {
    Metrics m;
    const HPDF_Doc doc = HPDF_New(ignoreErrors, nullptr);
    if (doc == nullptr) return m;
    m.regular = widthsOf(doc, "Helvetica");
    m.bold = widthsOf(doc, "Helvetica-Bold");
    HPDF_Free(doc);
    return m;
  }();
  return table;
}

}  // namespace

double helveticaWidth(std::string_view winAnsi, bool bold, double size) {
  const Widths& widths = bold ? metrics().bold : metrics().regular;
  HPDF_UINT sum = 0;
  for (const char c : winAnsi) sum += widths[static_cast<unsigned char>(c)];
  return static_cast<double>(sum) * size / 1000.0 * mmPerPoint;
}

}  // namespace tankwright::printing
