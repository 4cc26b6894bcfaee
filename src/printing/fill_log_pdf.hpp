#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printing/pdf_stream.hpp"
#include "storage/cylinder_records.hpp"

namespace tankwright::printing {

// The words of the fill log on paper, in the settings' language.
struct FillLogTexts {
  std::string_view language;  // "de" or "en": dates and decimals as the station writes them
  std::string_view title, printed, page, of, noEntries, changedAfterSigning;
  std::vector<std::string_view> columns;
};
const FillLogTexts& fillLogTexts(std::string_view language);

// The fill log as an A4 landscape PDF, written page by page: each finished
// page's bytes go out through take() while the next is made, so the whole
// document is never held in memory.
class FillLogPdf {
 public:
  // period: "01.12.2026 – 17.12.2026"; printedAt: the station's time.
  FillLogPdf(const FillLogTexts& texts, std::string period, std::string printedAt, std::int64_t pageCount);

  static constexpr int linesPerPage = 20;

  // Draws one page of at most linesPerPage lines (none: the page says so).
  void page(const std::vector<storage::LoggedFill>& lines);
  // Ends the document: what is left of it goes out through take().
  void finish();
  // The bytes written since the last call.
  std::string take();

 private:
  void header();
  void line(const storage::LoggedFill& fill, double y);

  const FillLogTexts& texts_;
  std::string period_;
  std::string printedAt_;
  std::int64_t pageCount_;
  std::int64_t pageNumber_ = 0;
  PdfStream pdf_;
};

}  // namespace tankwright::printing
