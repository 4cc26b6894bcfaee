#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tankwright::printing {

// Millimetres.
struct PageSize {
  double Width = 0;
  double Height = 0;
};

// The drawing operations the label templates need of a one-page PDF
// document. Lengths are millimetres from the top left corner of the page,
// x to the right and y downwards; font sizes are points. Texts are UTF-8; a
// document measures and draws their Windows-1252 form (see cp1252).
class Document {
 public:
  virtual ~Document() = default;

  virtual PageSize pageSize() const = 0;
  // Kept for completeness only: every element is placed absolutely.
  virtual void setMargins(double left, double top, double right) = 0;
  // There is never a second page; what reaches below the page edge is cut off.
  virtual void setAutoPageBreak(bool on, double bottomMargin) = 0;
  // Family "Helvetica", style "" (regular) or "B" (bold).
  virtual void setFont(std::string_view family, std::string_view style, double size) = 0;
  // The width of text in the current font; 0 while the document is in error.
  virtual double stringWidth(std::string_view text) = 0;
  virtual void setXY(double x, double y) = 0;
  // Draws text in a cell of width × height at the current position, with no
  // border or fill, neither clipped nor wrapped. align holds "L", "C" or "R"
  // (left when none), optionally followed by "M"; see placeText.
  virtual void cell(double width, double height, std::string_view text, std::string_view align) = 0;
  virtual void setTextColor(int red, int green, int blue) = 0;
  virtual void setDrawColor(int red, int green, int blue) = 0;
  virtual void line(double x1, double y1, double x2, double y2) = 0;
  // Everything drawn between begin and end is turned counter-clockwise by
  // the angle (degrees) about the centre.
  virtual void transformBegin() = 0;
  virtual void transformRotate(double angle, double x, double y) = 0;
  virtual void transformEnd() = 0;
  // The whole document, or the first error the document ran into.
  virtual base::Result<std::string> output() = 0;
};

}  // namespace tankwright::printing
