/*
 * Draws a label as SVG text. Drawing calls append elements to body_, using the font, colours and
 * position set before them, and output wraps the result in the <svg> element. Coordinates stay in
 * millimetres; only font sizes arrive in points and are converted. The first error is kept in
 * error_ and reported by output, so callers need not check each drawing call. groups_ counts the
 * <g> elements that rotations open, so that each gets its closing tag.
 */
#include "printing/svg_document.hpp"

#include <array>
#include <iterator>

#include <fmt/format.h>

#include "printing/cell_layout.hpp"
#include "printing/cp1252.hpp"
#include "printing/font_metrics.hpp"
#include "printing/page_bounds.hpp"

namespace tankwright::printing {

namespace {

// A length in millimetres, to a millionth: as exact as the PDF's numbers.
std::string num(double value) {
  // 12.500000 becomes "12.5" and 10.000000 becomes "10", as the point stops the loop before the
  // whole number's zeros. A tiny negative ends as "-0" and is written as "0".
  std::string text = fmt::format("{:.6f}", value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

std::string color(const int (&rgb)[3]) { return fmt::format("rgb({},{},{})", rgb[0], rgb[1], rgb[2]); }

// Windows-1252 at 0x80-0x9F; 0 where it has no character.
constexpr std::array<char16_t, 32> upperControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Three bytes are enough because every code point passed in is below 0x10000.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The characters the PDF shows for a Windows-1252 text, XML-escaped. Control
// codes have no glyph in the standard fonts and are left out (XML allows
// most of them nowhere).
std::string xmlText(std::string_view winAnsi) {
  std::string out;
  out.reserve(winAnsi.size());
  for (const char c : winAnsi) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    switch (c) {
      // continue goes on with the next character of the loop, past the code below. Quotes need no
      // escape since the text stands between tags, not in an attribute.
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      default: break;
    }
    if (byte < 0x80) {
      out.push_back(c);
    } else if (byte < 0xA0) {
      // Bytes without a character in the table are left out.
      if (const char16_t cp = upperControls[byte - 0x80]) appendUtf8(out, cp);
    } else {
      // From 0xA0 on, Windows-1252 and Unicode agree: 0xE4 is U+00E4 and becomes the bytes C3 A4.
      appendUtf8(out, byte);
    }
  }
  return out;
}

}  // namespace

// size_ is declared before error_, so the check sees the page actually used, with A4 already
// filled in.
SvgDocument::SvgDocument(PageSize size) : size_(documentPage(size)), error_(pageSizeError(size_)) {}

// Cells go where setXY puts them and nothing flows on, so margins and page breaks have no effect
// here.
void SvgDocument::setMargins(double, double, double) {}

void SvgDocument::setAutoPageBreak(bool, double) {}

void SvgDocument::setFont(std::string_view family, std::string_view style, double size) {
  if (family != "Helvetica" || (style != "" && style != "B")) {
    // Only the first error is kept, and the font set before stays in force.
    if (!error_) error_ = base::Error(fmt::format("undefined font: {} {}", family, style));
    return;
  }
  hasFont_ = true;
  bold_ = style == "B";
  fontSize_ = size;
}

double SvgDocument::widthOf(const std::string& winAnsi) const {
  // Without a usable font there is nothing to measure, so the width is 0.
  if (error_ || !hasFont_) return 0;
  return helveticaWidth(winAnsi, bold_, fontSize_);
}

double SvgDocument::stringWidth(std::string_view text) { return widthOf(cp1252(text)); }

void SvgDocument::setXY(double x, double y) {
  x_ = x;
  y_ = y;
}

void SvgDocument::cell(double width, double height, std::string_view text, std::string_view align) {
  // Without a font the call draws nothing and reports no error. Drawing a cell does not move x_ or
  // y_, so the next cell needs its own setXY.
  if (!hasFont_ || text.empty()) return;
  const std::string winAnsi = cp1252(text);
  const double textWidth = widthOf(winAnsi);
  const TextPlacement at = placeText(x_, y_, width, height, textWidth, fontSize_, align);
  fmt::format_to(std::back_inserter(body_),
                 "<text x=\"{}\" y=\"{}\" font-family=\"Helvetica, Arial, sans-serif\" font-size=\"{}\"{} fill=\"{}\" "
                 "textLength=\"{}\" lengthAdjust=\"spacingAndGlyphs\">{}</text>\n",
                 num(at.x), num(at.baseline), num(fontSize_ * mmPerPoint), bold_ ? " font-weight=\"bold\"" : "",
                 color(textColor_), num(textWidth), xmlText(winAnsi));
}

void SvgDocument::setTextColor(int red, int green, int blue) {
  textColor_[0] = red;
  textColor_[1] = green;
  textColor_[2] = blue;
}

void SvgDocument::setDrawColor(int red, int green, int blue) {
  drawColor_[0] = red;
  drawColor_[1] = green;
  drawColor_[2] = blue;
}

void SvgDocument::line(double x1, double y1, double x2, double y2) {
  fmt::format_to(std::back_inserter(body_), "<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"{}\" stroke-width=\"{}\"/>\n",
                 num(x1), num(y1), num(x2), num(y2), color(drawColor_), num(lineWidth));
}

void SvgDocument::transformBegin() { groups_.push_back(0); }

void SvgDocument::transformRotate(double angle, double x, double y) {
  // SVG's y grows downwards, so counter-clockwise on the page is negative.
  fmt::format_to(std::back_inserter(body_), "<g transform=\"rotate({} {} {})\">\n", num(-angle), num(x), num(y));
  // Counted for the innermost open transformation: begin, rotate, rotate takes groups_ from {0} to
  // {0,0} and then {0,2}, and the matching end writes two closing tags.
  ++groups_.back();
}

void SvgDocument::transformEnd() {
  // As in the PDF, an end without a begin does nothing.
  if (groups_.size() == 1) return;
  // The tags must be written before the count is removed, or the groups would stay open around
  // everything drawn later.
  closeGroups();
  groups_.pop_back();
}

void SvgDocument::closeGroups() {
  for (int open = groups_.back(); open > 0; --open) body_ += "</g>\n";
  groups_.back() = 0;
}

base::Result<std::string> SvgDocument::output() {
  // An error gives no image at all, even if some elements were drawn.
  if (error_) return std::unexpected(*error_);
  while (groups_.size() > 1) transformEnd();
  // A rotation outside begin and end lasts to the end of the page.
  closeGroups();
  // The viewBox has the same numbers as the size in millimetres, so one SVG unit is one
  // millimetre. xml:space keeps runs of spaces in the texts from collapsing.
  std::string svg = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}mm\" height=\"{1}mm\" viewBox=\"0 0 {0} {1}\" "
      "xml:space=\"preserve\">\n<rect width=\"{0}\" height=\"{1}\" fill=\"#fff\"/>\n",
      num(size_.Width), num(size_.Height));
  svg += body_;
  svg += "</svg>\n";
  return svg;
}

}  // namespace tankwright::printing
