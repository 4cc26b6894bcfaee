#include "printing/analyze_label_template.hpp"

#include <array>
#include <string>

#include <fmt/format.h>

#include "printing/drawing_helpers.hpp"
#include "printing/label_text.hpp"

namespace tankwright::printing {

// Line heights are 1.2 × the font size in points, used as millimetres: the
// label's look depends on exactly these numbers.
base::Result<> AnalyzeLabelTemplate::Render(Document& pdf, const PrintPayload& payload) const {
  const PageSize page = pdf.pageSize();
  pdf.setMargins(4, 1, 4);
  pdf.setAutoPageBreak(false, 4);
  const double cW = page.Width - 4 - 4;
  const double cH = page.Height - 1 - 4;
  if (cH <= 0 || cW <= 0) return base::fail("invalid page dimensions");

  const double x = 4;
  double y = 1;
  const record::Fill& overwrite = payload.Overwrite;
  const record::Fill& orig = payload.Orig;

  // The fit measures in regular; the text is then drawn bold at that size.
  const std::string title = fmt::format("{:.0f} / {:.0f}", overwrite.Oxygen, overwrite.Helium);
  const double titleSize = fitFontSize(pdf, title, cW, clampFontSize(0.22 * cH, 10, 90), 10);
  pdf.setFont("Helvetica", "B", titleSize);
  double lineHeight = 1.2 * titleSize;
  pdf.setXY(x, y);
  pdf.cell(cW, lineHeight, title, "C");

  y += 0.8 * lineHeight;
  drawSeparator(pdf, x, y, cW);

  const double captionSize = clampFontSize(0.08 * cH, 6, 24);
  pdf.setFont("Helvetica", "", captionSize);
  lineHeight = 1.2 * captionSize;
  drawCenteredText(pdf, x, y, cW, lineHeight, "MOD");
  y += 0.1 * lineHeight;

  const std::string mod = fmt::format("{} m", overwrite.Mod);
  const double modSize = fitFontSize(pdf, mod, cW, clampFontSize(0.2 * cH, 10, 166), 10);
  pdf.setFont("Helvetica", "B", modSize);
  lineHeight = 1.2 * modSize;
  drawCenteredText(pdf, x, y, cW, lineHeight, mod);

  y += 0.9 * lineHeight;
  drawSeparator(pdf, x, y, cW);

  const double tableSize = clampFontSize(0.08 * cH, 6, 24);
  pdf.setFont("Helvetica", "", tableSize);
  lineHeight = 1.2 * tableSize;
  const std::array<std::pair<std::string_view, std::string>, 7> rows = {{
      {"Datum", labelDate(overwrite.Timestamp)},
      {"Blender", std::string(trimSpace(orig.Blender))},
      {"Oxygen", fmt::format("{:.1f}%", orig.Oxygen)},
      {"Helium", fmt::format("{:.1f}%", orig.Helium)},
      {"Tank", fmt::format("{} bar", orig.TankPressure)},
      {"Druck", fmt::format("{:.1f} hPa", orig.Pressure)},
      {"Temperatur", fmt::format("{:.1f} °C", orig.Temperature)},
  }};
  // Rows stand half a line apart while each cell is a whole line tall; cells
  // have no border or fill, so only the texts show.
  double rowY = y;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rowY = y + static_cast<double>(i) * 0.5 * lineHeight;
    drawTwoColumnText(pdf, x, rowY, cW, lineHeight, rows[i].first, rows[i].second, "L", "R");
  }

  y = rowY + 1.1 * lineHeight;
  drawSeparator(pdf, x, y, cW);

  const std::string_view footer = trimSpace(payload.MetaData.PrinterFooter);
  if (footer.empty()) return {};
  y += 0.4 * lineHeight;
  const double footerSize = fitFontSize(pdf, footer, cW, clampFontSize(0.08 * cH, 5, 18), 5);
  pdf.setFont("Helvetica", "", footerSize);
  drawCenteredText(pdf, x, y, cW, 1.2 * footerSize, footer);
  return {};
}

}  // namespace tankwright::printing
