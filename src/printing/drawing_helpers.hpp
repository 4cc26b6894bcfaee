#pragma once

#include <string_view>

#include "printing/document.hpp"

namespace tankwright::printing {

// Lengths in millimetres, font sizes in points.

// size kept within [min, max].
double clampFontSize(double size, double min, double max);

// Steps size down by whole points, from the given start, until text measured
// in Helvetica regular is at most maxWidth - 4 (2 mm free on either side) or
// the size is no longer above min; so the result can end up to 1 pt below
// min. Leaves Helvetica regular set at the returned size.
double fitFontSize(Document& pdf, std::string_view text, double maxWidth, double size, double min);

// As fitFontSize, measuring and leaving the font set in style ("B").
double fitFontSizeWithStyle(Document& pdf, std::string_view text, double maxWidth, double size, double min,
                            std::string_view style);

// A black horizontal line from (x, y), width long.
void drawSeparator(Document& pdf, double x, double y, double width);

// One text cell at (x, y), centred.
void drawCenteredText(Document& pdf, double x, double y, double width, double height, std::string_view text);

// Two cells of half the width side by side at (x, y), in the font that is set.
void drawTwoColumnText(Document& pdf, double x, double y, double width, double height, std::string_view left,
                       std::string_view right, std::string_view leftAlign, std::string_view rightAlign);

}  // namespace tankwright::printing
