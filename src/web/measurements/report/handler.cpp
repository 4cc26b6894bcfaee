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

// Fills read per query: each query is short, so saves wait for at most one.
constexpr std::int64_t batchSize = 64;

// Where the range goes on after a batch.
storage::RangePosition after(const std::vector<storage::LoggedFill>& batch) {
  storage::RangePosition position{.timestamp = batch.back().Entry.Timestamp, .id = 0};
  const std::string& id = *batch.back().Entry.Id;
  std::from_chars(id.data(), id.data() + id.size(), position.id);
  return position;
}

// The pages the range takes on paper: rows grow with their longest cell, so
// they are laid out once before the first page says "of M".
base::Result<std::int64_t> countPages(storage::Storage& store, storage::MeasurementRange range,
                                      const printing::FillLogTexts& texts) {
  range.signaturePaths = false;  // the drawings take no room of their own
  printing::FillLogPages pages(texts);
  storage::RangePosition position;
  while (true) {
    auto batch = store.fills().ListMeasurementRange(range, position, batchSize);
    if (!batch) return std::unexpected(batch.error());
    for (const auto& fill : *batch) pages.add(fill);
    if (batch->size() < static_cast<std::size_t>(batchSize)) return pages.count();
    position = after(*batch);
  }
}

// One report in progress: the batch read last and the document.
struct Report {
  storage::Storage* store;
  storage::MeasurementRange range;
  std::unique_ptr<printing::FillLogPdf> pdf;
  std::vector<storage::LoggedFill> batch;

  base::Result<> read(const storage::RangePosition& after) {
    auto read = store->fills().ListMeasurementRange(range, after, batchSize);
    if (!read) return std::unexpected(read.error());
    batch = std::move(*read);
    return {};
  }

  // Draws the batch in hand and reads the next; false once none follows.
  base::Result<bool> next(std::string& out) {
    for (const auto& fill : batch) pdf->add(fill);
    bool more = batch.size() == static_cast<std::size_t>(batchSize);
    if (more) {
      if (auto done = read(after(batch)); !done) {
        base::log("report failed: {}", done.error());
        return std::unexpected(done.error());
      }
      more = !batch.empty();
    }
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
  query->range.signaturePaths = true;

  const auto [settings, settings_error] = store->settings().GetSettings();
  const printing::FillLogTexts& texts = printing::fillLogTexts(settings.Language);
  const auto pages = countPages(*store, query->range, texts);
  if (!pages) {
    base::log("report failed: {}", pages.error());
    return response::ErrorJSON(500, "report failed");
  }
  const std::string period = fmt::format("{} – {}", query->first ? printing::logDay(texts, *query->first) : "…",
                                         printing::logDay(texts, query->last));
  const std::string printedAt = printing::logMinute(texts, static_cast<std::int64_t>(std::time(nullptr)));
  auto report = std::make_shared<Report>(
      Report{.store = store,
             .range = std::move(query->range),
             .pdf = std::make_unique<printing::FillLogPdf>(texts, period, printedAt, *pages),
             .batch = {}});
  // The first batch is read before answering, so a failing database still
  // gets a proper error answer.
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
