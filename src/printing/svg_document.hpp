#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "printing/document.hpp"

namespace tankwright::printing {

// A label drawn as an SVG image, the preview of the PDF that HaruDocument
// makes of the same drawing calls: the same page (in millimetres), the same
// widths, cell rule, line width and rotations. Each text is a <text> at the
// PDF's baseline with textLength set to the width the PDF measured, so a
// substitute for Helvetica spans the same width; texts show their
// Windows-1252 form, so what prints as "?" previews as "?".
class SvgDocument final : public Document {
 public:
  explicit SvgDocument(PageSize size);

  PageSize pageSize() const override { return size_; }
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
  // The whole <svg> element as UTF-8 text.
  base::Result<std::string> output() override;

 private:
  double widthOf(const std::string& winAnsi) const;
  void closeGroups();

  PageSize size_;
  std::string body_;
  bool hasFont_ = false;
  bool bold_ = false;
  double fontSize_ = 0;
  double x_ = 0, y_ = 0;
  int textColor_[3] = {0, 0, 0};
  int drawColor_[3] = {0, 0, 0};
  // The <g> elements the rotations opened: first those outside any
  // transformation, then one count for each open transformation.
  std::vector<int> groups_ = {0};
  std::optional<base::Error> error_;
};

}  // namespace tankwright::printing
