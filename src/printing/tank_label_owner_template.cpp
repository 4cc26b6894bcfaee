/*
 * Fills the whole area inside the margins with one text, the customer name of the fill. Page size
 * and name are both checked before any text is drawn, so a refused label stays without text.
 */
#include <string_view>

#include "printing/drawing_helpers.hpp"
#include "printing/label_text.hpp"
#include "printing/tank_label_templates.hpp"

namespace tankwright::printing {

base::Result<> TankLabelOwnerTemplate::Render(Document& pdf, const PrintPayload& payload) const {
  const PageSize page = pdf.pageSize();
  pdf.setMargins(3, 3, 3);
  pdf.setAutoPageBreak(false, 3);
  const double cW = page.Width - 6;
  const double cH = page.Height - 6;
  if (cH <= 0 || cW <= 0) return base::fail("invalid page dimensions");

  const std::string_view name = trimSpace(payload.Overwrite.Customer);
  // Checked after trimming, so a name of blanks only is refused too.
  if (name.empty()) return base::fail("owner name is required");

  fitFontSizeWithStyle(pdf, name, cW, clampFontSize(1.6 * cH, 6, 200), 6, "B");
  pdf.setTextColor(0, 0, 0);
  pdf.setXY(3, 3);
  pdf.cell(cW, cH, name, "CM");
  return {};
}

}  // namespace tankwright::printing
