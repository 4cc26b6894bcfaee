/*
 * Draws a label page through libharu, taking millimetres measured from the top left and handing on
 * points measured from the bottom left. Font, position and colours are kept in members: cell uses
 * what setFont and setXY left and draws nothing without a font, and transformEnd puts font and
 * colours back. Drawing calls return no status; libharu's error handler and the code's own checks
 * record a failure in error_, and output then returns it in place of the bytes.
 */
#include "printing/haru_document.hpp"

#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <hpdf.h>

#include "printing/cell_layout.hpp"
#include "printing/cp1252.hpp"
#include "printing/page_bounds.hpp"

namespace tankwright::printing {

namespace {

HPDF_Doc docOf(void* handle) { return static_cast<HPDF_Doc>(handle); }
HPDF_Page pageOf(void* handle) { return static_cast<HPDF_Page>(handle); }
HPDF_Font fontOf(void* handle) { return static_cast<HPDF_Font>(handle); }

// The user pointer is the object given to HPDF_New, so the HaruDocument must stay at one address
// while doc_ lives.
void onError(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
  static_cast<HaruDocument*>(user)->fail(code, detail);
}

double toPoints(double mm) { return mm / mmPerPoint; }

}  // namespace

HaruDocument::HaruDocument(PageSize size) : size_(documentPage(size)) {
  doc_ = HPDF_New(onError, this);
  if (doc_ == nullptr) {
    error_ = base::Error("cannot create PDF document");
    return;
  }
  page_ = HPDF_AddPage(docOf(doc_));
  if (page_ == nullptr) return;
  // Checked before libharu is given the size. page_ stays set, so later calls may still draw, but
  // output will return the error.
  if (auto outside = pageSizeError(size_)) {
    if (!error_) error_ = std::move(outside);
    return;
  }
  HPDF_Page_SetWidth(pageOf(page_), static_cast<HPDF_REAL>(toPoints(size_.Width)));
  HPDF_Page_SetHeight(pageOf(page_), static_cast<HPDF_REAL>(toPoints(size_.Height)));
  HPDF_Page_SetLineWidth(pageOf(page_), static_cast<HPDF_REAL>(toPoints(lineWidth)));
}

HaruDocument::~HaruDocument() {
  if (doc_ != nullptr) HPDF_Free(docOf(doc_));
}

void HaruDocument::fail(unsigned long code, unsigned long detail) {
  // Reading the finished document back reports its end as an error.
  if (code == HPDF_STREAM_EOF) return;
  if (!error_) error_ = base::Error(fmt::format("libharu error 0x{:04X} (detail {})", code, detail));
}

double HaruDocument::pdfX(double x) const { return toPoints(x); }

// Flips the axis: on a page 100 mm high, y = 30 lies 70 mm above the lower edge, which is then
// converted to points.
double HaruDocument::pdfY(double y) const { return toPoints(size_.Height - y); }

void HaruDocument::setMargins(double, double, double) {}

void HaruDocument::setAutoPageBreak(bool, double) {}

void HaruDocument::setFont(std::string_view family, std::string_view style, double size) {
  if (doc_ == nullptr || page_ == nullptr) return;
  // A rejected font leaves the previous font_ and fontSize_ in force.
  if (family != "Helvetica" || (style != "" && style != "B")) {
    if (!error_) error_ = base::Error(fmt::format("undefined font: {} {}", family, style));
    return;
  }
  font_ = HPDF_GetFont(docOf(doc_), style == "B" ? "Helvetica-Bold" : "Helvetica", "WinAnsiEncoding");
  fontSize_ = size;
  applyFont();
}

void HaruDocument::applyFont() {
  if (font_ != nullptr) HPDF_Page_SetFontAndSize(pageOf(page_), fontOf(font_), static_cast<HPDF_REAL>(fontSize_));
}

double HaruDocument::widthOf(const std::string& winAnsi) const {
  if (error_ || font_ == nullptr) return 0;
  // The glyph widths summed exactly, in thousandths of the font size.
  const HPDF_TextWidth sum = HPDF_Font_TextWidth(fontOf(font_), reinterpret_cast<const HPDF_BYTE*>(winAnsi.data()),
                                                 static_cast<HPDF_UINT>(winAnsi.size()));
  // A sum of 2500 at size 8 gives 2500 * 8 / 1000 = 20 points, then converted to millimetres.
  return static_cast<double>(sum.width) * fontSize_ / 1000.0 * mmPerPoint;
}

double HaruDocument::stringWidth(std::string_view text) { return widthOf(cp1252(text)); }

void HaruDocument::setXY(double x, double y) {
  x_ = x;
  y_ = y;
}

void HaruDocument::cell(double width, double height, std::string_view text, std::string_view align) {
  // x_ and y_ are not advanced by drawing, so a following cell starts at the same place unless
  // setXY is called.
  if (page_ == nullptr || font_ == nullptr || text.empty()) return;
  const std::string winAnsi = cp1252(text);
  const TextPlacement at = placeText(x_, y_, width, height, widthOf(winAnsi), fontSize_, align);
  HPDF_Page_BeginText(pageOf(page_));
  HPDF_Page_TextOut(pageOf(page_), static_cast<HPDF_REAL>(pdfX(at.x)), static_cast<HPDF_REAL>(pdfY(at.baseline)),
                    winAnsi.c_str());
  HPDF_Page_EndText(pageOf(page_));
}

void HaruDocument::setTextColor(int red, int green, int blue) {
  textColor_[0] = red;
  textColor_[1] = green;
  textColor_[2] = blue;
  applyTextColor();
}

void HaruDocument::setDrawColor(int red, int green, int blue) {
  drawColor_[0] = red;
  drawColor_[1] = green;
  drawColor_[2] = blue;
  applyDrawColor();
}

// Glyphs are painted with the fill colour and lines with the stroke colour, so the two are set
// separately. Components are scaled from 0-255 to 0-1: 51 becomes 0.2.
void HaruDocument::applyTextColor() {
  if (page_ == nullptr) return;
  HPDF_Page_SetRGBFill(pageOf(page_), static_cast<HPDF_REAL>(textColor_[0] / 255.0),
                       static_cast<HPDF_REAL>(textColor_[1] / 255.0), static_cast<HPDF_REAL>(textColor_[2] / 255.0));
}

void HaruDocument::applyDrawColor() {
  if (page_ == nullptr) return;
  HPDF_Page_SetRGBStroke(pageOf(page_), static_cast<HPDF_REAL>(drawColor_[0] / 255.0),
                         static_cast<HPDF_REAL>(drawColor_[1] / 255.0), static_cast<HPDF_REAL>(drawColor_[2] / 255.0));
}

void HaruDocument::line(double x1, double y1, double x2, double y2) {
  if (page_ == nullptr) return;
  HPDF_Page_MoveTo(pageOf(page_), static_cast<HPDF_REAL>(pdfX(x1)), static_cast<HPDF_REAL>(pdfY(y1)));
  HPDF_Page_LineTo(pageOf(page_), static_cast<HPDF_REAL>(pdfX(x2)), static_cast<HPDF_REAL>(pdfY(y2)));
  HPDF_Page_Stroke(pageOf(page_));
}

void HaruDocument::transformBegin() {
  if (page_ == nullptr) return;
  HPDF_Page_GSave(pageOf(page_));
  ++transforms_;
}

void HaruDocument::transformRotate(double angle, double x, double y) {
  if (page_ == nullptr) return;
  // Turning about (cx, cy) in PDF space, where y grows upwards, so a positive
  // angle turns counter-clockwise as seen on the page.
  const double radians = angle * std::numbers::pi / 180.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  const double cx = pdfX(x);
  const double cy = pdfY(y);
  // A rotation combined with a shift that keeps (cx, cy) fixed. At 90 degrees c = 0 and s = 1, so
  // the shift is (cx + cy, cy - cx) and the centre maps to (-cy + cx + cy, cx + cy - cx), which is
  // itself again.
  HPDF_Page_Concat(pageOf(page_), static_cast<HPDF_REAL>(c), static_cast<HPDF_REAL>(s), static_cast<HPDF_REAL>(-s),
                   static_cast<HPDF_REAL>(c), static_cast<HPDF_REAL>(cx - c * cx + s * cy),
                   static_cast<HPDF_REAL>(cy - s * cx - c * cy));
}

void HaruDocument::transformEnd() {
  // An end without a begin is ignored, so the graphics state is not restored more often than it
  // was saved.
  if (page_ == nullptr || transforms_ == 0) return;
  HPDF_Page_GRestore(pageOf(page_));
  --transforms_;
  // Restoring the PDF state also restores font and colours from before the
  // transformation; what was set inside it stays set, as for any other
  // drawing.
  applyFont();
  applyTextColor();
  applyDrawColor();
}

base::Result<std::string> HaruDocument::output() {
  // Also covers a null doc_, for which the constructor set error_, so the calls below have a
  // document.
  if (error_) return std::unexpected(*error_);
  while (transforms_ > 0) transformEnd();
  // error_ is tested again because closing open transformations or saving may have raised one.
  if (HPDF_SaveToStream(docOf(doc_)) != HPDF_OK || error_) {
    return std::unexpected(error_.value_or(base::Error("cannot write PDF document")));
  }
  std::string bytes(HPDF_GetStreamSize(docOf(doc_)), '\0');
  HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
  // size goes in as the buffer's capacity and comes back as the number of bytes read, to which the
  // string is then cut.
  HPDF_ReadFromStream(docOf(doc_), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
  if (error_) return std::unexpected(*error_);
  bytes.resize(size);
  return bytes;
}

}  // namespace tankwright::printing
