/*
 * Prints or previews a label for a stored log entry. Both endpoints run prepare, which builds a
 * print payload from the request's body, the settings and the stored entry. HandlePrint then hands
 * the payload to the queue, while HandlePreview draws it at once.
 */
#include "web/measurements/print/handler.hpp"

#include "base/logger.hpp"
#include "printing/generate_svg.hpp"
#include "printing/queue.hpp"
#include "response/write_json.hpp"
#include "storage/storage.hpp"
#include "web/measurements/print/print_request.hpp"
#include "web/request/json_body.hpp"

namespace tankwright::web::mprint {

namespace {

response::Response answer(int status, std::string_view error) {
  response::Response w;
  response::WriteJSON(w, status, response::StatusResponse{error.empty() ? "ok" : "error", error});
  return w;
}

}  // namespace

// Method, JSON and field checks come first, so a bad request costs no database read. The payload
// is set only on full success; each refusing return leaves it empty and fills refusal, so callers
// must test payload before using it.
Handler::Prepared Handler::prepare(const request::Request& r) const {
  if (r.method != "POST") return {std::nullopt, {}, response::Status(405)};
  PrintRequest req;
  if (!decodePrintRequest(r.body, req)) return {std::nullopt, {}, answer(400, request::invalid_json)};
  if (const auto message = validatePrint(req); !message.empty()) return {std::nullopt, {}, answer(400, message)};

  const auto [settings, settings_failure] = store->settings().GetSettings();
  if (settings_failure) {
    base::log("failed to read settings for print: {}", *settings_failure);
    return {std::nullopt, {}, answer(500, "failed to read settings")};
  }
  auto entry = store->fills().GetMeasurement(req.Id);
  if (!entry) {
    base::log("failed to read measurement for print: {}", entry.error());
    return {std::nullopt, {}, answer(500, "failed to read measurement")};
  }
  // The outer result tells whether the read worked, the inner value whether the entry exists; this
  // separates 500 from 404.
  if (!*entry) return {std::nullopt, {}, answer(404, "measurement not found")};

  // The label shows what the dialog set; the tank pressure is not one of
  // those values.
  record::Fill overwrite = req.Label;
  // The pressure was still validated above, so a bad one is refused although the value is dropped
  // here.
  overwrite.TankPressure = 0;
  // Copied out before the entry is moved into Orig below. The request's own id serves when the
  // stored entry carries none.
  const std::string id = (*entry)->Id.value_or(req.Id);
  return {printing::PrintPayload{
              .MetaData = {req.Template, settings.Printer, settings.LabelWidth, settings.LabelHeight,
                           settings.PrinterFooter},
              .Overwrite = std::move(overwrite),
              .Orig = std::move(**entry),
          },
          id,
          {}};
}

response::Response Handler::HandlePrint(const request::Request& r) const {
  auto prepared = prepare(r);
  if (!prepared.payload) return std::move(prepared.refusal);
  // A job that cannot be queued is not reported as printed, and is no job.
  const auto job = queue->Submit(std::move(*prepared.payload), std::move(prepared.measurementId));
  if (!job) return response::RefusedJSON(503, "print queue is full", {base::Code::print_queue_full, {}});
  auto w = answer(201, {});
  w.set_header("Location", "/api/print/jobs?id=" + std::to_string(job->Id));
  return w;
}

response::Response Handler::HandlePreview(const request::Request& r) const {
  auto prepared = prepare(r);
  if (!prepared.payload) return std::move(prepared.refusal);
  // Drawing happens within the request, so its failure can be answered as 422, apart from the 400
  // that prepare gives for an unreadable or invalid body.
  auto svg = printing::GenerateSVG(*prepared.payload);
  // What the print job would fail with (a blank owner name, a page too
  // small), said before anything is printed.
  if (!svg) return answer(422, svg.error().message());
  response::Response w;
  w.set_header("Content-Type", "image/svg+xml; charset=utf-8");
  w.status = 200;
  w.body = std::move(*svg);
  return w;
}

}  // namespace tankwright::web::mprint
