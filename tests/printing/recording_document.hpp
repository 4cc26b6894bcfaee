#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printing/haru_document.hpp"

namespace tankwright::printing::test {

struct Rotation {
  double angle = 0;
  double x = 0;
  double y = 0;
  friend bool operator==(const Rotation&, const Rotation&) = default;
};

// One text cell as drawn: the cell, the font, and where its text went.
struct DrawnText {
  std::string text;
  std::string align;
  double x = 0, y = 0, width = 0, height = 0;
  std::string font;  // "Helvetica" or "Helvetica-Bold"
  double size = 0;
  double textX = 0;  // left end of the text
  double baseline = 0;
  double textWidth = 0;
  std::optional<Rotation> rotation;  // in force while it was drawn
};

struct DrawnLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int red = 0, green = 0, blue = 0;
};

// A real document (libharu's PDF unless told otherwise) that also keeps a
// record of what was drawn on it, so tests can check positions and sizes and
// still get the output.
class RecordingDocument final : public Document {
 public:
  explicit RecordingDocument(PageSize size) : RecordingDocument(std::make_unique<HaruDocument>(size)) {}
  explicit RecordingDocument(std::unique_ptr<Document> inner) : pdf_(std::move(inner)) {}

  PageSize pageSize() const override { return pdf_->pageSize(); }
  void setMargins(double left, double top, double right) override;
  void setAutoPageBreak(bool on, double bottomMargin) override;
  void setFont(std::string_view family, std::string_view style, double size) override;
  double stringWidth(std::string_view text) override;
  void setXY(double x, double y) override;
  void cell(double width, double height, std::string_view text, std::string_view align) override;
  void setTextColor(int red, int green, int blue) override;
  void setDrawColor(int red, int green, int blue) override;
  void line(double x1, double y1, double x2, double y2) override;
  void transformBegin() override;
  void transformRotate(double angle, double x, double y) override;
  void transformEnd() override;
  base::Result<std::string> output() override { return pdf_->output(); }

  // Every call in order, as text ("setFont Helvetica B 34.1"): what a
  // failing test prints.
  std::vector<std::string> calls;
  std::vector<DrawnText> texts;
  std::vector<DrawnLine> lines;
  // The font size at each stringWidth call.
  std::vector<double> measuredAt;
  double margins[3] = {};
  std::optional<bool> autoPageBreak;
  double bottomMargin = 0;

  // The one text drawn with exactly this content; fails the test otherwise.
  const DrawnText& text(std::string_view content) const;
  std::string dump() const;

 private:
  std::unique_ptr<Document> pdf_;
  std::string font_;
  double size_ = 0;
  double x_ = 0, y_ = 0;
  int draw_[3] = {};
  std::vector<std::optional<Rotation>> transforms_;
};

}  // namespace tankwright::printing::test
