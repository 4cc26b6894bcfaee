#pragma once

#include <optional>
#include <string>

#include "base/error.hpp"
#include "printing/document.hpp"

namespace tankwright::printing {

// A one-page PDF document drawn with libharu: Helvetica and Helvetica-Bold
// as standard, non-embedded Type 1 fonts with WinAnsi encoding and the
// standard Adobe widths. A page width or height of 0 or less gives an A4
// portrait page. Failures put the document into error; output reports the
// first one.
class HaruDocument final : public Document {
 public:
  explicit HaruDocument(PageSize size);
  ~HaruDocument() override;
  HaruDocument(const HaruDocument&) = delete;
  HaruDocument& operator=(const HaruDocument&) = delete;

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
  base::Result<std::string> output() override;

  // Called by libharu's error handler.
  void fail(unsigned long code, unsigned long detail);

 private:
  double pdfX(double x) const;
  double pdfY(double y) const;
  double widthOf(const std::string& winAnsi) const;
  void applyFont();
  void applyTextColor();
  void applyDrawColor();

  PageSize size_;
  // libharu's handles (HPDF_Doc, HPDF_Page, HPDF_Font), kept out of this header.
  void* doc_ = nullptr;
  void* page_ = nullptr;
  void* font_ = nullptr;
  double fontSize_ = 0;
  double x_ = 0, y_ = 0;
  int textColor_[3] = {0, 0, 0};
  int drawColor_[3] = {0, 0, 0};
  int transforms_ = 0;
  std::optional<base::Error> error_;
};

}  // namespace tankwright::printing
