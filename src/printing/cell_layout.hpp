#pragma once

#include <string_view>

namespace tankwright::printing {

inline constexpr double mmPerPoint = 25.4 / 72.0;
// The inner margin of a text cell (a tenth of 28.35 pt) and the width of
// every line (0.567 pt).
inline constexpr double cellMargin = 1.000125;
inline constexpr double lineWidth = 0.200025;

// Where a cell's text goes: its left end and its baseline, in millimetres.
struct TextPlacement {
  double x = 0;
  double baseline = 0;
};

// The cell rule: "L" starts the text cellMargin right of x, "C" centres it
// on x + width/2, "R" ends it cellMargin left of x + width; the baseline lies
// at y + height/2 + 0.3 × the font size (in millimetres).
TextPlacement placeText(double x, double y, double width, double height, double textWidth, double fontSize,
                        std::string_view align);

}  // namespace tankwright::printing
