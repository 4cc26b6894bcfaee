/*
 * Works out where a text starts and where its baseline lies, from the cell's box and the text's
 * measured width.
 */
#include "printing/cell_layout.hpp"

namespace tankwright::printing {

TextPlacement placeText(double x, double y, double width, double height, double textWidth, double fontSize,
                        std::string_view align) {
  TextPlacement placement;
  // R is looked for before C, so it wins if align holds both.
  if (align.find('R') != std::string_view::npos) {
    placement.x = x + width - cellMargin - textWidth;
  } else if (align.find('C') != std::string_view::npos) {
    placement.x = x + width / 2 - textWidth / 2;
  } else {
    placement.x = x + cellMargin;
  }
  placement.baseline = y + height / 2 + 0.3 * fontSize * mmPerPoint;
  return placement;
}

}  // namespace tankwright::printing
