/*
 * Draws a label whose upper four fifths hold the MOD beside a mix text turned on its side, and
 * whose lower fifth holds date, time and an optional footer. Render works out the area inside the
 * margins and gives each section its own rectangle, so the helpers place everything by absolute
 * position. Both helpers set the colours they need on the shared document, so neither relies on
 * what the other left behind.
 */
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "printing/drawing_helpers.hpp"
#include "printing/label_text.hpp"
#include "printing/tank_label_templates.hpp"

namespace tankwright::printing {

base::Result<> TankLabelModTemplate::Render(Document& pdf, const PrintPayload& payload) const {
  const PageSize page = pdf.pageSize();
  pdf.setMargins(3, 3, 3);
  // Text set close to the bottom edge must not open a second page.
  pdf.setAutoPageBreak(false, 3);
  const double cW = page.Width - 3 - 3;
  const double cH = page.Height - 3 - 3;
  if (cH <= 0 || cW <= 0) return base::fail("invalid page dimensions");

  const double upperHeight = 0.8 * cH;
  // A page of 100 by 56 leaves 94 by 50: the MOD gets 75.2 by 40, the mix the 18.8 beside it, and
  // the lower section starts at y 43 with a height of 10.
  renderUpperSection(pdf, payload, 3, 3, 0.8 * cW, 0.2 * cW, upperHeight);
  renderLowerSection(pdf, payload, 3, 3 + upperHeight, cW, 0.2 * cH);
  return {};
}

void TankLabelModTemplate::renderUpperSection(Document& pdf, const PrintPayload& payload, double x, double y,
                                              double modWidth, double mixWidth, double height) {
  const record::Fill& overwrite = payload.Overwrite;

  const std::string mod = fmt::format("{} m", overwrite.Mod);
  const double modSize = clampFontSize(1.6 * height, 14, 200);
  fitFontSizeWithStyle(pdf, mod, modWidth, modSize, 14, "B");
  pdf.setXY(x, y);
  pdf.setTextColor(0, 0, 0);
  pdf.cell(modWidth, height, mod, "CM");

  pdf.setDrawColor(0, 0, 0);
  pdf.line(x + modWidth, y, x + modWidth, y + height);

  // Whole numbers, halves away from zero (20.5 reads 21).
  const std::string mix = fmt::format("{} / {}", std::lround(overwrite.Oxygen), std::lround(overwrite.Helium));
  const double mixSize = clampFontSize(0.5 * height, 6, 48);
  pdf.setFont("Helvetica", "B", mixSize);
  pdf.setTextColor(0, 0, 0);

  // Centred on the column's centre and turned to read from bottom to top.
  const double cx = x + modWidth + 0.5 * mixWidth;
  const double cy = y + 0.5 * height;
  pdf.transformBegin();
  pdf.transformRotate(90, cx, cy);
  // Measured after setFont, because the width depends on the current font and size.
  const double textWidth = pdf.stringWidth(mix);
  // Puts the middle of the cell on the pivot, so the turn leaves the text centred in its column.
  pdf.setXY(cx - textWidth / 2, cy - mixSize / 2);
  pdf.cell(textWidth, mixSize, mix, "C");
  // Ends the rotation, otherwise the lower section would be turned as well.
  pdf.transformEnd();
}

void TankLabelModTemplate::renderLowerSection(Document& pdf, const PrintPayload& payload, double x, double y,
                                              double width, double height) {
  const double size = clampFontSize(0.8 * height, 4, 10);
  pdf.setFont("Helvetica", "", size);
  pdf.setTextColor(0, 0, 0);
  pdf.setDrawColor(0, 0, 0);
  pdf.line(x, y, x + width, y);

  const std::int64_t timestamp = payload.Overwrite.Timestamp;
  pdf.setXY(x, y + 0.8);
  pdf.cell(0.5 * width, size, labelDate(timestamp), "L");
  pdf.setXY(x + 0.5 * width, y + 0.8);
  pdf.cell(0.5 * width, size, labelTime(timestamp), "R");

  const std::string_view footer = trimSpace(payload.MetaData.PrinterFooter);
  // A footer of blanks only counts as none.
  if (footer.empty()) return;
  pdf.setXY(x, y + 1.2 * size + 0.8);
  pdf.cell(width, 0, footer, "C");
}

}  // namespace tankwright::printing
