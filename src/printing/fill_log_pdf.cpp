#include "printing/fill_log_pdf.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <iterator>
#include <ranges>
#include <utility>

#include <fmt/format.h>

#include "cylinders/finding_words.hpp"
#include "printing/cp1252.hpp"
#include "printing/font_metrics.hpp"

namespace tankwright::printing {

namespace {

// A4 landscape in points; lengths below in points too.
constexpr double pageWidth = 841.89;
constexpr double pageHeight = 595.28;
constexpr double margin = 28;
constexpr double tableTop = 84;
// Rows end above the page number at pageHeight - 20.
constexpr double tableBottom = pageHeight - 34;
constexpr double fontSize = 7.5;
constexpr double smallSize = 6;
// From a row's top to its first baseline, from a line's baseline to the
// row's end; between lines 1.2 times their size.
constexpr double firstBaseline = 10;
constexpr double belowLast = 5;
// The signature's cell keeps the proportions of the box it is stored in.
constexpr double signatureWidth = 60;
constexpr double signatureHeight = 20;
constexpr double minRowHeight = signatureHeight + 3;

// Column widths, in the order of FillLogTexts::columns. Beside its drawing
// the signature's cell holds "nach Unterschrift geändert" on one line.
constexpr double widths[] = {36, 78, 34, 34, 30, 34, 80, 90, 70, 112, 158, 30};
constexpr std::size_t signatureColumn = 10;
// The signature's words beside its drawing.
constexpr double signatureTextWidth = widths[signatureColumn] - signatureWidth - 6;

const FillLogTexts german{
    "de", "Füllbuch", "Gedruckt", "Seite", "von", "Keine Einträge in diesem Zeitraum.", "nach Unterschrift geändert",
    {"Nr.", "Datum", "O2 %", "He %", "bar", "MOD m", "Blender", "Kunde", "Flasche", "Befund", "Unterschrift",
     "Korr."}};
const FillLogTexts english{
    "en", "Fill log", "Printed", "Page", "of", "No entries in this period.", "changed after signing",
    {"No.", "Date", "O2 %", "He %", "bar", "MOD m", "Blender", "Customer", "Cylinder", "Findings", "Signature",
     "Corr."}};

constexpr double pointsPerMm = 72 / 25.4;

double textWidth(std::string_view winAnsi, bool bold, double size) {
  return printing::helveticaWidth(winAnsi, bold, size) * pointsPerMm;
}

// A UTF-8 text at (x, y), cut with "…" to fit width.
void fitted(PdfStream& pdf, std::string_view utf8, double x, double y, double size, bool bold, double width) {
  std::string text = printing::cp1252(utf8);
  if (textWidth(text, bold, size) > width) {
    // Windows-1252's ellipsis.
    while (!text.empty() && textWidth(text + '\x85', bold, size) > width) text.pop_back();
    text += '\x85';
  }
  pdf.text(x, y, size, bold, text);
}

// Right-aligned at x.
void rightAligned(PdfStream& pdf, std::string_view utf8, double x, double y, double size) {
  const std::string text = printing::cp1252(utf8);
  pdf.text(x - textWidth(text, false, size), y, size, false, text);
}

// How much of word (at least one byte) fits width: up to a hyphen when one
// fits, else as many bytes as fit.
std::size_t fittingPart(std::string_view word, double size, double width) {
  std::size_t n = word.size();
  while (n > 1 && textWidth(word.substr(0, n), false, size) > width) --n;
  const auto hyphen = word.substr(0, n).rfind('-');
  if (hyphen != std::string_view::npos && hyphen > 0 && n < word.size()) return hyphen + 1;
  return n;
}

// A UTF-8 text as Windows-1252 lines no wider than width, broken at blanks
// (a word wider than a line after a hyphen, else where it no longer fits).
// At least one line, empty for an empty text.
std::vector<std::string> wrapped(std::string_view utf8, double size, double width) {
  const std::string text = printing::cp1252(utf8);
  std::vector<std::string> lines;
  std::string line;
  for (const auto part : std::views::split(std::string_view(text), ' ')) {
    std::string_view word(part.begin(), part.end());
    if (word.empty()) continue;
    const std::string joined = line.empty() ? std::string(word) : line + ' ' + std::string(word);
    if (textWidth(joined, false, size) <= width) {
      line = joined;
      continue;
    }
    if (!line.empty()) lines.push_back(std::exchange(line, {}));
    while (textWidth(word, false, size) > width && word.size() > 1) {
      const auto n = fittingPart(word, size, width);
      lines.emplace_back(word.substr(0, n));
      word.remove_prefix(n);
    }
    line = word;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

std::string decimal(float value, std::string_view language) {
  std::string text = fmt::format("{:.1f}", value + 0.0f);
  if (language == "de") {
    for (auto& c : text) {
      if (c == '.') c = ',';
    }
  }
  return text;
}

// One line of a cell: Windows-1252 text, its size, red or black.
struct CellLine {
  std::string text;
  double size = fontSize;
  bool red = false;
};
using Cell = std::vector<CellLine>;

void addWrapped(Cell& cell, std::string_view utf8, double width, bool red) {
  for (auto& text : wrapped(utf8, fontSize, width)) cell.push_back({std::move(text), fontSize, red});
}

// From the first baseline to the last and below it.
double cellHeight(const Cell& cell) {
  double height = firstBaseline + belowLast;
  for (std::size_t i = 1; i < cell.size(); ++i) height += cell[i].size * 1.2;
  return height;
}

// A row's cells, their lines ready to draw, and its height: that of its
// tallest cell, at least one line beside the signature's drawing.
struct Row {
  std::array<Cell, std::size(widths)> cells;
  double height = minRowHeight;
};

Row layOut(const FillLogTexts& texts, const storage::LoggedFill& fill) {
  const auto& m = fill.Entry;
  const auto& extras = fill.Extras;
  const std::string_view language = texts.language;
  Row row;
  const auto single = [&](std::size_t column, std::string_view utf8) {
    row.cells[column].push_back({printing::cp1252(utf8), fontSize, false});
  };
  const auto several = [&](std::size_t column, std::string_view utf8) {
    addWrapped(row.cells[column], utf8, widths[column] - 3, false);
  };
  single(0, m.Id.value_or(""));
  single(1, logMinute(texts, m.Timestamp));
  single(2, decimal(m.Oxygen, language));
  single(3, decimal(m.Helium, language));
  single(4, std::to_string(m.TankPressure));
  single(5, std::to_string(m.Mod));
  several(6, m.Blender);
  several(7, m.Customer);
  if (const auto& cylinder = extras.Cylinder) {
    several(8, cylinder->Serial);
    // Findings that stop a fill are printed in red, as the page shows them;
    // each finding begins a line.
    const bool stop = cylinders::anyStop(cylinder->Findings);
    for (const auto& finding : cylinder->Findings) {
      addWrapped(row.cells[9], cylinders::describeFindings({finding}, language), widths[9] - 3, stop);
    }
  }
  if (const auto& signature = extras.Signature) {
    auto& cell = row.cells[signatureColumn];
    const std::string who =
        signature->Certification.empty() ? signature->Name : signature->Name + " (" + signature->Certification + ")";
    addWrapped(cell, who, signatureTextWidth, false);
    cell.push_back({printing::cp1252(logMinute(texts, signature->SignedAt)), smallSize, false});
    if (signature->ChangedAfter) addWrapped(cell, texts.changedAfterSigning, signatureTextWidth, true);
  }
  if (extras.Corrections > 0) single(11, std::to_string(extras.Corrections));
  for (const auto& cell : row.cells) row.height = std::max(row.height, cellHeight(cell));
  return row;
}

// Draws the stored path data ("M5 5L295 95 …l0 0", in a 300 x 100 box) into
// the cell at (x, y).
void signature(PdfStream& pdf, std::string_view path, double x, double y) {
  const double scale = signatureWidth / 300;
  char command = 'M';
  double numbers[2];
  double lastX = 0;
  double lastY = 0;
  int have = 0;
  const char* at = path.data();
  const char* end = path.data() + path.size();
  pdf.lineWidth(0.8);
  while (at < end) {
    if (*at == 'M' || *at == 'L' || *at == 'l') {
      command = *at++;
      have = 0;
      continue;
    }
    if (*at == ' ') {
      ++at;
      continue;
    }
    const auto [next, error] = std::from_chars(at, end, numbers[have]);
    if (error != std::errc()) break;  // not ours: draw what was read
    at = next;
    if (++have < 2) continue;
    have = 0;
    if (command == 'l') {
      numbers[0] += lastX;
      numbers[1] += lastY;
    }
    lastX = numbers[0];
    lastY = numbers[1];
    if (command == 'M') {
      pdf.moveTo(x + lastX * scale, y + lastY * scale);
      command = 'L';
    } else {
      pdf.lineTo(x + lastX * scale, y + lastY * scale);
    }
  }
  pdf.stroke();
}

}  // namespace

const FillLogTexts& fillLogTexts(std::string_view language) { return language == "de" ? german : english; }

std::string logDay(const FillLogTexts& texts, std::chrono::year_month_day day) {
  const int y = static_cast<int>(day.year());
  const unsigned m = static_cast<unsigned>(day.month());
  const unsigned d = static_cast<unsigned>(day.day());
  return texts.language == "de" ? fmt::format("{:02}.{:02}.{:04}", d, m, y) : fmt::format("{:02}/{:02}/{:04}", m, d, y);
}

std::string logMinute(const FillLogTexts& texts, std::int64_t unixSeconds) {
  const std::time_t when = static_cast<std::time_t>(unixSeconds);
  std::tm t{};
  ::localtime_r(&when, &t);
  const std::chrono::year_month_day day{std::chrono::year(t.tm_year + 1900),
                                        std::chrono::month(static_cast<unsigned>(t.tm_mon + 1)),
                                        std::chrono::day(static_cast<unsigned>(t.tm_mday))};
  if (texts.language == "de") return fmt::format("{} {:02}:{:02}", logDay(texts, day), t.tm_hour, t.tm_min);
  // The English page's clock: 12-hour, the hour without a leading zero.
  const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  return fmt::format("{} {}:{:02} {}", logDay(texts, day), hour, t.tm_min, t.tm_hour < 12 ? "AM" : "PM");
}

double FillLogPaging::place(double h) {
  if (pages_ == 0 || (rows_ > 0 && y_ + h > tableBottom)) {
    ++pages_;
    rows_ = 0;
    y_ = tableTop + 2;
  }
  const double top = y_;
  y_ += h;
  ++rows_;
  return top;
}

void FillLogPages::add(const storage::LoggedFill& fill) { paging_.place(layOut(texts_, fill).height); }

FillLogPdf::FillLogPdf(const FillLogTexts& texts, std::string period, std::string printedAt, std::int64_t pageCount)
    : texts_(texts),
      period_(std::move(period)),
      printedAt_(std::move(printedAt)),
      pageCount_(pageCount),
      pdf_(pageWidth, pageHeight) {}

void FillLogPdf::header() {
  pdf_.color(0, 0, 0);
  fitted(pdf_, fmt::format("{} {}", texts_.title, period_), margin, 42, 14, true, pageWidth / 2);
  rightAligned(pdf_, fmt::format("{} {}", texts_.printed, printedAt_), pageWidth - margin, 42, 8);
  const std::int64_t number = std::max<std::int64_t>(paging_.pages(), 1);
  rightAligned(pdf_, fmt::format("{} {} {} {}", texts_.page, number, texts_.of, pageCount_), pageWidth - margin,
               pageHeight - 20, 8);
  double x = margin;
  for (std::size_t i = 0; i < texts_.columns.size(); ++i) {
    fitted(pdf_, texts_.columns[i], x, tableTop - 6, fontSize, true, widths[i] - 3);
    x += widths[i];
  }
  pdf_.lineWidth(0.6);
  pdf_.moveTo(margin, tableTop);
  pdf_.lineTo(pageWidth - margin, tableTop);
  pdf_.stroke();
}

void FillLogPdf::beginPage() {
  if (open_) pdf_.endPage();
  pdf_.beginPage();
  open_ = true;
  header();
}

void FillLogPdf::add(const storage::LoggedFill& fill) {
  const Row row = layOut(texts_, fill);
  const auto pages = paging_.pages();
  const double y = paging_.place(row.height);
  if (paging_.pages() != pages) beginPage();

  double x = margin;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    double textX = x;
    if (i == signatureColumn && fill.Extras.Signature) {
      signature(pdf_, fill.SignaturePath, x, y + 1);
      textX += signatureWidth + 3;
    }
    double baseline = y + firstBaseline;
    for (std::size_t l = 0; l < row.cells[i].size(); ++l) {
      const auto& line = row.cells[i][l];
      if (l > 0) baseline += line.size * 1.2;
      if (line.red) pdf_.color(0.75, 0, 0);
      pdf_.text(textX, baseline, line.size, false, line.text);
      if (line.red) pdf_.color(0, 0, 0);
    }
    x += widths[i];
  }
  pdf_.lineWidth(0.2);
  pdf_.moveTo(margin, y + row.height);
  pdf_.lineTo(pageWidth - margin, y + row.height);
  pdf_.stroke();
}

void FillLogPdf::finish() {
  if (!open_) {
    beginPage();
    fitted(pdf_, texts_.noEntries, margin, tableTop + 20, 10, false, pageWidth - 2 * margin);
  }
  pdf_.endPage();
  pdf_.finish();
}

std::string FillLogPdf::take() { return pdf_.take(); }

}  // namespace tankwright::printing
