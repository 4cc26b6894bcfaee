#include "web/measurements/export/handler.hpp"

#include <charconv>
#include <memory>

#include "base/logger.hpp"
#include "response/write_json.hpp"
#include "storage/storage.hpp"
#include "web/measurements/export/csv.hpp"
#include "web/measurements/export/export_query.hpp"

namespace tankwright::web::mexport {

namespace {

// Entries read per query: each query is short (saves wait for at most one),
// and one batch's text is all the memory an export holds.
constexpr std::int64_t batch_size = 512;

// One export in progress: the batch read last and where the next one starts.
struct Export {
  storage::Storage* store;
  storage::MeasurementRange range;
  const CsvFormat* format;
  std::vector<storage::LoggedFill> batch;
  bool started = false;

  base::Result<> read(const storage::RangePosition& after) {
    auto read = store->fills().ListMeasurementRange(range, after, batch_size);
    if (!read) return std::unexpected(read.error());
    batch = std::move(*read);
    return {};
  }

  // Writes the batch in hand and reads the next; false once none follows.
  base::Result<bool> next(std::string& out) {
    if (!std::exchange(started, true)) appendStart(out, *format);
    for (const auto& fill : batch) appendRow(out, *format, fill);
    if (batch.size() < static_cast<std::size_t>(batch_size)) return false;
    storage::RangePosition after{.timestamp = batch.back().Entry.Timestamp, .id = 0};
    const std::string& id = *batch.back().Entry.Id;
    std::from_chars(id.data(), id.data() + id.size(), after.id);
    if (auto done = read(after); !done) {
      base::log("export failed: {}", done.error());
      return std::unexpected(done.error());
    }
    return !batch.empty();
  }
};

}  // namespace

response::Response Handler::HandleExport(const request::Request& r) const {
  if (r.method != "GET") return response::Status(405);
  auto query = exportQuery(r);
  if (!query) return response::RefusedJSON(400, query.error());

  const auto [settings, settings_error] = store->settings().GetSettings();
  auto state = std::make_shared<Export>(Export{.store = store,
                                                .range = std::move(query->range),
                                                .format = &csvFormat(settings.Language),
                                                .batch = {},
                                                .started = false});
  // The first batch is read before answering, so a failing database still
  // gets a proper error answer.
  if (auto first = state->read({}); !first) {
    base::log("export failed: {}", first.error());
    return response::ErrorJSON(500, "export failed");
  }

  response::Response w;
  w.set_header("Content-Type", "text/csv; charset=utf-8");
  w.set_header("Content-Disposition", "attachment; filename=\"" + query->filename + "\"");
  w.stream = response::BodyStream{.next = [state](std::string& out) { return state->next(out); }, .size = {}};
  return w;
}

}  // namespace tankwright::web::mexport
