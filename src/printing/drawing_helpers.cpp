/*
 * Shared drawing steps for the label templates, built on the Document interface. Those that place
 * text or lines set their own position, but text comes out in whatever font was set last.
 */
#include "printing/drawing_helpers.hpp"

namespace tankwright::printing {

double clampFontSize(double size, double min, double max) {
  if (size < min) return min;
  if (size > max) return max;
  return size;
}

double fitFontSize(Document& pdf, std::string_view text, double maxWidth, double size, double min) {
  return fitFontSizeWithStyle(pdf, text, maxWidth, size, min, "");
}

double fitFontSizeWithStyle(Document& pdf, std::string_view text, double maxWidth, double size, double min,
                            std::string_view style) {
  pdf.setFont("Helvetica", style, size);
  // From 12.5 with min 10, a text that stays too wide is tried at 11.5 and 10.5 and ends at 9.5
  // unmeasured. Each new size must be set before measuring, since stringWidth uses the current
  // font.
  while (size > min) {
    if (pdf.stringWidth(text) <= maxWidth - 4) break;
    size -= 1;
    pdf.setFont("Helvetica", style, size);
  }
  return size;
}

void drawSeparator(Document& pdf, double x, double y, double width) {
  pdf.setDrawColor(0, 0, 0);
  pdf.line(x, y, x + width, y);
}

void drawCenteredText(Document& pdf, double x, double y, double width, double height, std::string_view text) {
  pdf.setXY(x, y);
  pdf.cell(width, height, text, "C");
}

void drawTwoColumnText(Document& pdf, double x, double y, double width, double height, std::string_view left,
                       std::string_view right, std::string_view leftAlign, std::string_view rightAlign) {
  const double half = width * 0.5;
  pdf.setXY(x, y);
  pdf.cell(half, height, left, leftAlign);
  // Set explicitly, so the right column does not depend on where cell leaves the position.
  pdf.setXY(x + half, y);
  pdf.cell(half, height, right, rightAlign);
}

}  // namespace tankwright::printing
