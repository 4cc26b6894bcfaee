/*
 * Writes drawing calls down as text, keeps the drawn cells and lines as data, and passes each call
 * on to the wrapped document. The setters remember font, position, colour and rotation, and cell
 * and line copy that state into their records, so a record is right only if the state kept here
 * matches the wrapped document's.
 */
#include "recording_document.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "printing/cell_layout.hpp"

namespace tankwright::printing::test {

void RecordingDocument::setMargins(double left, double top, double right) {
  calls.push_back(fmt::format("setMargins {} {} {}", left, top, right));
  margins[0] = left;
  margins[1] = top;
  margins[2] = right;
  pdf_->setMargins(left, top, right);
}

void RecordingDocument::setAutoPageBreak(bool on, double bottom) {
  calls.push_back(fmt::format("setAutoPageBreak {} {}", on, bottom));
  autoPageBreak = on;
  bottomMargin = bottom;
  pdf_->setAutoPageBreak(on, bottom);
}

void RecordingDocument::setFont(std::string_view family, std::string_view style, double size) {
  calls.push_back(fmt::format("setFont {} {} {}", family, style, size));
  font_ = std::string(family) + (style == "B" ? "-Bold" : "");
  size_ = size;
  pdf_->setFont(family, style, size);
}

double RecordingDocument::stringWidth(std::string_view text) {
  // Measured first because the result is part of the recorded call. Formatting with {} gives
  // digits that read back as the same double, so equal texts mean equal widths.
  const double width = pdf_->stringWidth(text);
  calls.push_back(fmt::format("stringWidth {:?} = {}", text, width));
  measuredAt.push_back(size_);
  return width;
}

void RecordingDocument::setXY(double x, double y) {
  calls.push_back(fmt::format("setXY {} {}", x, y));
  x_ = x;
  y_ = y;
  pdf_->setXY(x, y);
}

void RecordingDocument::cell(double width, double height, std::string_view text, std::string_view align) {
  calls.push_back(fmt::format("cell {} {} {:?} {}", width, height, text, align));
  // Asks the wrapped document directly, so this measurement adds nothing to calls or measuredAt.
  const double textWidth = pdf_->stringWidth(text);
  // Uses the position of the last setXY; drawing a cell does not move x_ and y_ here.
  const TextPlacement at = placeText(x_, y_, width, height, textWidth, size_, align);
  const std::optional<Rotation> rotation = transforms_.empty() ? std::nullopt : transforms_.back();
  texts.push_back({std::string(text), std::string(align), x_, y_, width, height, font_, size_, at.x, at.baseline,
                   textWidth, rotation});
  pdf_->cell(width, height, text, align);
}

void RecordingDocument::setTextColor(int red, int green, int blue) {
  calls.push_back(fmt::format("setTextColor {} {} {}", red, green, blue));
  pdf_->setTextColor(red, green, blue);
}

void RecordingDocument::setDrawColor(int red, int green, int blue) {
  calls.push_back(fmt::format("setDrawColor {} {} {}", red, green, blue));
  draw_[0] = red;
  draw_[1] = green;
  draw_[2] = blue;
  pdf_->setDrawColor(red, green, blue);
}

void RecordingDocument::line(double x1, double y1, double x2, double y2) {
  calls.push_back(fmt::format("line {} {} {} {}", x1, y1, x2, y2));
  lines.push_back({x1, y1, x2, y2, draw_[0], draw_[1], draw_[2]});
  pdf_->line(x1, y1, x2, y2);
}

void RecordingDocument::transformBegin() {
  calls.push_back("transformBegin");
  // A nested group starts with the rotation of the group around it, so text in it is recorded as
  // rotated even without a transformRotate of its own.
  transforms_.push_back(transforms_.empty() ? std::nullopt : transforms_.back());
  pdf_->transformBegin();
}

void RecordingDocument::transformRotate(double angle, double x, double y) {
  calls.push_back(fmt::format("transformRotate {} {} {}", angle, x, y));
  // Replaces the group's rotation instead of combining the two. Outside a group the rotation
  // appears in calls only.
  if (!transforms_.empty()) transforms_.back() = Rotation{angle, x, y};
  pdf_->transformRotate(angle, x, y);
}

void RecordingDocument::transformEnd() {
  calls.push_back("transformEnd");
  if (!transforms_.empty()) transforms_.pop_back();
  pdf_->transformEnd();
}

const DrawnText& RecordingDocument::text(std::string_view content) const {
  const DrawnText* found = nullptr;
  int count = 0;
  for (const auto& drawn : texts) {
    if (drawn.text == content) {
      found = &drawn;
      ++count;
    }
  }
  // Both a missing text and a repeated one fail the test.
  if (count != 1) {
    ADD_FAILURE() << "expected one text " << content << ", drawn " << count << " times\n" << dump();
    // Static, so the returned reference stays valid while the test carries on after the non-fatal
    // failure.
    static const DrawnText none;
    return none;
  }
  return *found;
}

std::string RecordingDocument::dump() const { return fmt::format("{}", fmt::join(calls, "\n")); }

}  // namespace tankwright::printing::test
