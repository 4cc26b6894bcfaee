#include "printing/fill_log_pdf.hpp"

#include <charconv>
#include <ctime>
#include <iterator>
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
constexpr double lineHeight = 23;
constexpr double fontSize = 7.5;
// The signature's cell keeps the proportions of the box it is stored in.
constexpr double signatureWidth = 60;
constexpr double signatureHeight = 20;

// Column widths, in the order of FillLogTexts::columns.
constexpr double widths[] = {36, 78, 34, 34, 30, 34, 80, 90, 70, 112, 150, 38};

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

std::string decimal(float value, std::string_view language) {
  std::string text = fmt::format("{:.1f}", value + 0.0f);
  if (language == "de") {
    for (auto& c : text) {
      if (c == '.') c = ',';
    }
  }
  return text;
}

std::string dateTime(std::int64_t unixSeconds, std::string_view language) {
  const std::time_t when = static_cast<std::time_t>(unixSeconds);
  std::tm t{};
  ::localtime_r(&when, &t);
  return language == "de" ? fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                                        t.tm_hour, t.tm_min)
                          : fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                        t.tm_hour, t.tm_min);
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
  rightAligned(pdf_, fmt::format("{} {} {} {}", texts_.page, pageNumber_, texts_.of, pageCount_), pageWidth - margin,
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

void FillLogPdf::line(const storage::LoggedFill& fill, double y) {
  const auto& m = fill.Entry;
  const auto& extras = fill.Extras;
  const std::string_view language = texts_.language;
  const std::string cells[] = {
      m.Id.value_or(""),
      dateTime(m.Timestamp, language),
      decimal(m.Oxygen, language),
      decimal(m.Helium, language),
      std::to_string(m.TankPressure),
      std::to_string(m.Mod),
      m.Blender,
      m.Customer,
      extras.Cylinder ? extras.Cylinder->Serial : "",
      extras.Cylinder ? cylinders::describeFindings(extras.Cylinder->Findings, language) : "",
  };
  const double baseline = y + 13;
  double x = margin;
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    // Findings that stop a fill are printed in red, as the page shows them.
    const bool stop = i == 9 && extras.Cylinder && cylinders::anyStop(extras.Cylinder->Findings);
    if (stop) pdf_.color(0.75, 0, 0);
    fitted(pdf_, cells[i], x, baseline, fontSize, false, widths[i] - 3);
    if (stop) pdf_.color(0, 0, 0);
    x += widths[i];
  }
  if (extras.Signature) {
    signature(pdf_, fill.SignaturePath, x, y + 1);
    const double textX = x + signatureWidth + 3;
    const double width = widths[10] - signatureWidth - 6;
    fitted(pdf_, extras.Signature->Name, textX, y + 9, fontSize, false, width);
    fitted(pdf_, dateTime(extras.Signature->SignedAt, language), textX, y + 16, 6, false, width);
    if (extras.Signature->ChangedAfter) {
      pdf_.color(0.75, 0, 0);
      fitted(pdf_, texts_.changedAfterSigning, textX, y + 22, 6, false, width);
      pdf_.color(0, 0, 0);
    }
  }
  x += widths[10];
  if (extras.Corrections > 0) fitted(pdf_, std::to_string(extras.Corrections), x, baseline, fontSize, false, widths[11] - 3);
  pdf_.lineWidth(0.2);
  pdf_.moveTo(margin, y + lineHeight);
  pdf_.lineTo(pageWidth - margin, y + lineHeight);
  pdf_.stroke();
}

void FillLogPdf::page(const std::vector<storage::LoggedFill>& lines) {
  ++pageNumber_;
  pdf_.beginPage();
  header();
  if (lines.empty()) fitted(pdf_, texts_.noEntries, margin, tableTop + 20, 10, false, pageWidth - 2 * margin);
  double y = tableTop + 2;
  for (const auto& l : lines) {
    line(l, y);
    y += lineHeight;
  }
  pdf_.endPage();
}

void FillLogPdf::finish() { pdf_.finish(); }

std::string FillLogPdf::take() { return pdf_.take(); }

}  // namespace tankwright::printing
