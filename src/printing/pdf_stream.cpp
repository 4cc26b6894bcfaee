/*
 * Builds a PDF piece by piece in out_, which the caller empties with take. Drawing calls add
 * operators to content_ between beginPage and endPage, and endPage turns them into a content
 * object and a page object. offsets_ records where each object starts in the whole file, and
 * finish needs all of them for the cross-reference table. So finish comes once, after the last
 * endPage, with one more take after it.
 */
#include "printing/pdf_stream.hpp"

#include <cmath>
#include <iterator>
#include <utility>

#include <fmt/format.h>
#include <zlib.h>

namespace tankwright::printing {

namespace {

// Objects 1 to 4 are fixed; the page tree (2) is written last, when its
// pages are known.
constexpr std::size_t catalogObject = 1;
constexpr std::size_t pagesObject = 2;
constexpr std::size_t regularFont = 3;
constexpr std::size_t boldFont = 4;

}  // namespace

// offsets_ starts with four slots, so object() numbers the first page content 5. The slots of
// objects 1 and 2 stay 0 until finish fills them.
PdfStream::PdfStream(double width, double height) : width_(width), height_(height), offsets_(boldFont, 0) {
  // The binary comment tells tools the file holds bytes beyond ASCII.
  out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  for (const auto& [font, name] : {std::pair{regularFont, "Helvetica"}, std::pair{boldFont, "Helvetica-Bold"}}) {
    offsets_[font - 1] = written_ + out_.size();
    fmt::format_to(std::back_inserter(out_),
                   "{} 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /{} /Encoding /WinAnsiEncoding >>\nendobj\n",
                   font, name);
  }
}

std::size_t PdfStream::object() {
  // Offsets count from the start of the file, so the bytes already taken are added: 1000 taken and
  // 50 in out_ give 1050. The caller must write the object's header straight after this.
  offsets_.push_back(written_ + out_.size());
  return offsets_.size();
}

void PdfStream::number(double value) {
  // Two decimals are a hundredth of a point; PDF takes no exponents.
  const double rounded = std::round(value * 100) / 100;
  // A small negative such as -0.001 rounds to -0.0, which would print with a minus sign; the
  // comparison turns it into plain 0.
  fmt::format_to(std::back_inserter(content_), "{} ", rounded == 0 ? 0.0 : rounded);
}

void PdfStream::beginPage() {
  content_.clear();
  content_ += "1 J 1 j\n";
}

void PdfStream::text(double x, double y, double size, bool bold, std::string_view winAnsi) {
  fmt::format_to(std::back_inserter(content_), "BT /F{} ", bold ? 2 : 1);
  number(size);
  content_ += "Tf ";
  number(x);
  // PDF measures y upwards from the bottom edge: on a page 800 high, y = 100 is written as 700.
  number(height_ - y);
  content_ += "Td (";
  for (const char c : winAnsi) {
    // Unescaped, a parenthesis or backslash could end the string early or change the characters
    // after it.
    if (c == '(' || c == ')' || c == '\\') content_ += '\\';
    content_ += c;
  }
  content_ += ") Tj ET\n";
}

void PdfStream::color(double r, double g, double b) {
  // "rg" sets the fill colour, which text uses, and "RG" the stroke colour for lines.
  for (const double v : {r, g, b}) number(v);
  content_ += "rg ";
  for (const double v : {r, g, b}) number(v);
  content_ += "RG\n";
}

void PdfStream::lineWidth(double width) {
  number(width);
  content_ += "w\n";
}

void PdfStream::moveTo(double x, double y) {
  number(x);
  number(height_ - y);
  content_ += "m\n";
}

void PdfStream::lineTo(double x, double y) {
  number(x);
  number(height_ - y);
  content_ += "l\n";
}

void PdfStream::stroke() { content_ += "S\n"; }

void PdfStream::endPage() {
  // compressBound gives the largest size the packed data can need; compress2 then replaces it with
  // the real one.
  uLongf packedSize = compressBound(static_cast<uLong>(content_.size()));
  std::string packed(packedSize, '\0');
  const bool compressed = compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                                    reinterpret_cast<const Bytef*>(content_.data()),
                                    static_cast<uLong>(content_.size()), Z_BEST_SPEED) == Z_OK;
  packed.resize(compressed ? packedSize : 0);
  // If compression fails, the page goes out as plain operators and without the /Filter entry,
  // which is still a valid stream.
  const std::string& stream = compressed ? packed : content_;

  const auto contents = object();
  fmt::format_to(std::back_inserter(out_), "{} 0 obj\n<< /Length {}{} >>\nstream\n", contents, stream.size(),
                 compressed ? " /Filter /FlateDecode" : "");
  out_ += stream;
  out_ += "\nendstream\nendobj\n";
  const auto page = object();
  fmt::format_to(std::back_inserter(out_),
                 "{} 0 obj\n<< /Type /Page /Parent {} 0 R /MediaBox [0 0 {} {}] /Contents {} 0 R "
                 "/Resources << /Font << /F1 {} 0 R /F2 {} 0 R >> >> >>\nendobj\n",
                 page, pagesObject, width_, height_, contents, regularFont, boldFont);
  pages_.push_back(page);
  // A fresh string, unlike clear(), lets go of the page's buffer.
  content_ = std::string();
}

void PdfStream::finish() {
  offsets_[pagesObject - 1] = written_ + out_.size();
  fmt::format_to(std::back_inserter(out_), "{} 0 obj\n<< /Type /Pages /Count {} /Kids [", pagesObject, pages_.size());
  for (const auto page : pages_) fmt::format_to(std::back_inserter(out_), "{} 0 R ", page);
  out_ += "] >>\nendobj\n";
  offsets_[catalogObject - 1] = written_ + out_.size();
  fmt::format_to(std::back_inserter(out_), "{} 0 obj\n<< /Type /Catalog /Pages {} 0 R >>\nendobj\n", catalogObject,
                 pagesObject);
  const std::size_t xref = written_ + out_.size();
  // The count is one more than the objects because entry 0 heads the list of free objects. Each
  // entry must be exactly 20 bytes, hence the space before the newline.
  fmt::format_to(std::back_inserter(out_), "xref\n0 {}\n0000000000 65535 f \n", offsets_.size() + 1);
  for (const auto offset : offsets_) fmt::format_to(std::back_inserter(out_), "{:010} 00000 n \n", offset);
  fmt::format_to(std::back_inserter(out_), "trailer\n<< /Size {} /Root {} 0 R >>\nstartxref\n{}\n%%EOF\n",
                 offsets_.size() + 1, catalogObject, xref);
}

std::string PdfStream::take() {
  // Must come before out_ is emptied, or later offsets would be too small.
  written_ += out_.size();
  return std::exchange(out_, std::string());
}

}  // namespace tankwright::printing
