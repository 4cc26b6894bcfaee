/*
 * Streams the fills of a period as a PDF, one page for each call of the body's callback.
 * HandleReport reads the query, counts the matching fills for the page total and fetches the first
 * batch. After that the shared Report alternates between drawing the batch in hand and reading the
 * next one. A batch holds at most as many fills as a page has lines, so one batch makes one page.
 */
#include "web/measurements/report/handler.hpp"

#include <charconv>
#include <ctime>
#include <memory>

#include <fmt/format.h>

#include "base/logger.hpp"
#include "response/write_json.hpp"
#include "storage/storage.hpp"
#include "web/measurements/export/export_query.hpp"
#include "printing/fill_log_pdf.hpp"

namespace tankwright::web::mreport {

namespace {

// For 5 March 2026, "de" gives 05.03.2026 and any other language 2026-03-05.
std::string dayText(const mexport::Day& d, std::string_view language) {
  return language == "de" ? fmt::format("{:02}.{:02}.{:04}", d.day, d.month, d.year)
                          : fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

std::string nowText(std::string_view language) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  // The tm struct counts years from 1900 and months from 0: 126 and 2 mean March 2026.
  const mexport::Day today{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
  return fmt::format("{} {:02}:{:02}", dayText(today, language), t.tm_hour, t.tm_min);
}

// One report in progress: the page's fills read last and the document.
struct Report {
  storage::Storage* store;
  storage::MeasurementRange range;
  std::unique_ptr<printing::FillLogPdf> pdf;
  std::vector<storage::LoggedFill> lines;

  base::Result<> read(const storage::RangePosition& after) {
    auto read = store->fills().ListMeasurementRange(range, after, printing::FillLogPdf::linesPerPage);
    if (!read) return std::unexpected(read.error());
    lines = std::move(*read);
    return {};
  }

  // Writes the page in hand and reads the next; false once none follows.
  base::Result<bool> next(std::string& out) {
    // Called even with no lines, so an empty period still gives one page, in step with the minimum
    // of 1 in the page total.
    pdf->page(lines);
    // A full batch only suggests that more follows. If the fills end exactly at a page's end, the
    // read below returns none, more turns false and the document is finished in this same call,
    // without an empty extra page.
    bool more = lines.size() == static_cast<std::size_t>(printing::FillLogPdf::linesPerPage);
    if (more) {
      storage::RangePosition after{.timestamp = lines.back().Entry.Timestamp, .id = 0};
      const std::string& id = *lines.back().Entry.Id;
      // The id refers into lines, so it must be parsed before read replaces the batch. Together
      // with the timestamp it marks where the next batch starts, even among fills of the same
      // second.
      std::from_chars(id.data(), id.data() + id.size(), after.id);
      if (auto done = read(after); !done) {
        base::log("report failed: {}", done.error());
        return std::unexpected(done.error());
      }
      more = !lines.empty();
    }
    // Finishing comes before take, so that whatever it adds goes out with the last page.
    if (!more) pdf->finish();
    out += pdf->take();
    return more;
  }
};

}  // namespace

response::Response Handler::HandleReport(const request::Request& r) const {
  if (r.method != "GET") return response::Status(405);
  auto query = mexport::exportQuery(r, "pdf");
  if (!query) return response::RefusedJSON(400, query.error());
  // Must be set before the range is moved into the Report, whose reads use it.
  query->range.signaturePaths = true;

  const auto [settings, settings_error] = store->settings().GetSettings();
  const printing::FillLogTexts& texts = printing::fillLogTexts(settings.Language);
  auto count = store->fills().CountMeasurementRange(query->range);
  if (!count) {
    base::log("report failed: {}", count.error());
    return response::ErrorJSON(500, "report failed");
  }
  // Rounds up: if a page had 20 lines, 41 fills would give (41 + 19) / 20 = 3 pages.
  const std::int64_t pages = std::max<std::int64_t>(1, (*count + printing::FillLogPdf::linesPerPage - 1) / printing::FillLogPdf::linesPerPage);
  const std::string period = fmt::format("{} – {}", query->first ? dayText(*query->first, texts.language) : "…",
                                         dayText(query->last, texts.language));
  // The body is produced after this method has returned, so the callback shares ownership of the
  // Report.
  auto report = std::make_shared<Report>(
      Report{.store = store,
             .range = std::move(query->range),
             .pdf = std::make_unique<printing::FillLogPdf>(texts, period, nowText(texts.language), pages),
             .lines = {}});
  // The first page's fills are read before answering, so a failing
  // database still gets a proper error answer.
  if (auto first = report->read({}); !first) {
    base::log("report failed: {}", first.error());
    return response::ErrorJSON(500, "report failed");
  }

  response::Response w;
  w.set_header("Content-Type", "application/pdf");
  w.set_header("Content-Disposition", "attachment; filename=\"" + query->filename + "\"");
  w.stream = response::BodyStream{.next = [report](std::string& out) { return report->next(out); }, .size = {}};
  return w;
}

}  // namespace tankwright::web::mreport
