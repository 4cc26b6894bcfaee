#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printing/pdf_stream.hpp"
#include "storage/cylinder_records.hpp"

namespace tankwright::printing {

// The words of the fill log on paper, in the settings' language.
struct FillLogTexts {
  std::string_view language;  // "de" or "en": dates and decimals as the station's page writes them
  std::string_view title, printed, page, of, noEntries, changedAfterSigning;
  std::vector<std::string_view> columns;
};
const FillLogTexts& fillLogTexts(std::string_view language);

// A day and a time to the minute as the page writes them in the texts'
// language: 17.12.2026 and 17.12.2026 14:05, 12/17/2026 and 12/17/2026 2:05 PM.
std::string logDay(const FillLogTexts& texts, std::chrono::year_month_day day);
std::string logMinute(const FillLogTexts& texts, std::int64_t unixSeconds);

// Where rows go: down the page's table, onto a new page when the next row
// does not fit below the last. FillLogPdf lays out its rows with it, and
// FillLogPages counts pages with the same rule before the first is drawn.
class FillLogPaging {
 public:
  // The top of the row of height h; starts a page when it does not fit.
  double place(double h);
  // Pages begun so far.
  std::int64_t pages() const { return pages_; }

 private:
  std::int64_t pages_ = 0;
  int rows_ = 0;
  double y_ = 0;
};

// The pages the fill log takes, counted row by row (the rows grow with
// their longest cell): a document's "Page N of M" needs M before page 1.
class FillLogPages {
 public:
  explicit FillLogPages(const FillLogTexts& texts) : texts_(texts) {}
  void add(const storage::LoggedFill& fill);
  // At least 1: an empty log is a page that says so.
  std::int64_t count() const { return std::max<std::int64_t>(paging_.pages(), 1); }

 private:
  const FillLogTexts& texts_;
  FillLogPaging paging_;
};

// The fill log as an A4 landscape PDF, written row by row: each finished
// page's bytes go out through take() while the next is made, so the whole
// document is never held in memory. Names, serials and findings too long
// for their cell go on over more lines of it.
class FillLogPdf {
 public:
  // period: "01.12.2026 – 17.12.2026"; printedAt: the station's time;
  // pageCount: as FillLogPages counted.
  FillLogPdf(const FillLogTexts& texts, std::string period, std::string printedAt, std::int64_t pageCount);

  // Draws the next row, on a new page when it does not fit on this one.
  void add(const storage::LoggedFill& fill);
  // Ends the document (a log without rows gets a page that says so): what
  // is left of it goes out through take().
  void finish();
  // The bytes written since the last call.
  std::string take();

 private:
  void beginPage();
  void header();

  const FillLogTexts& texts_;
  std::string period_;
  std::string printedAt_;
  std::int64_t pageCount_;
  FillLogPaging paging_;
  bool open_ = false;
  PdfStream pdf_;
};

}  // namespace tankwright::printing
