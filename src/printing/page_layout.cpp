/*
 * Chooses a label's orientation from its template and sides, and swaps the sides for "L".
 */
#include "printing/page_layout.hpp"

namespace tankwright::printing {

std::string_view ResolveOrientation(std::string_view templateName, std::int32_t labelWidth,
                                    std::int32_t labelHeight) {
  // A label 62 wide and 100 high gets "L" and a 100 x 62 page here, but "P" and 62 x 100 below.
  if (templateName == "tank_label_mod" || templateName == "tank_label_owner") {
    return labelHeight > labelWidth ? "L" : "P";
  }
  return labelHeight > labelWidth ? "P" : "L";
}

PageSize pageSizeFor(std::string_view templateName, std::int32_t labelWidth, std::int32_t labelHeight) {
  const double width = labelWidth;
  const double height = labelHeight;
  if (ResolveOrientation(templateName, labelWidth, labelHeight) == "L") return {height, width};
  return {width, height};
}

}  // namespace tankwright::printing
