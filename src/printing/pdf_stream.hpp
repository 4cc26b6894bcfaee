#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tankwright::printing {

// A PDF written as it is drawn: each page's content goes out, compressed,
// when the page ends, and only the objects' offsets are kept until the
// cross-reference table closes the file. Text is Windows-1252 in the
// standard Helvetica fonts (not embedded, as on the labels); lengths are
// points from the page's top left corner.
class PdfStream {
 public:
  PdfStream(double width, double height);

  void beginPage();
  void text(double x, double y, double size, bool bold, std::string_view winAnsi);
  void color(double r, double g, double b);  // of text and lines from here on the page
  void lineWidth(double width);
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void stroke();  // the path so far, with round caps and joins
  void endPage();
  // Closes the document: the page tree, the catalogue, the cross-reference
  // table and the trailer.
  void finish();

  // The bytes written since the last call.
  std::string take();

 private:
  std::size_t object();  // starts the next object; its number
  void number(double value);

  double width_;
  double height_;
  std::string out_;
  std::size_t written_ = 0;           // bytes handed out before out_
  std::vector<std::size_t> offsets_;  // of objects 1, 2, …
  std::vector<std::size_t> pages_;    // page objects
  std::string content_;               // of the page being drawn
};

}  // namespace tankwright::printing
