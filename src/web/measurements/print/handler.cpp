#include "web/measurements/print/handler.hpp"

#include "base/logger.hpp"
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

response::Response Handler::HandlePrint(const request::Request& r) const {
  if (r.method != "POST") return response::Status(405);
  PrintRequest req;
  if (!decodePrintRequest(r.body, req)) return answer(400, request::invalid_json);
  if (const auto message = validatePrint(req); !message.empty()) return answer(400, message);

  const auto [settings, settings_failure] = store->GetSettings();
  if (settings_failure) {
    base::log("failed to read settings for print: {}", *settings_failure);
    return answer(500, "failed to read settings");
  }
  const auto entry = store->GetMeasurement(req.Id);
  if (!entry) {
    base::log("failed to read measurement for print: {}", entry.error());
    return answer(500, "failed to read measurement");
  }
  if (!*entry) return answer(404, "measurement not found");

  const storage::Measurement& orig = **entry;
  printing::PrintPayload payload{
      .MetaData = {req.Template, settings.Printer, settings.LabelWidth, settings.LabelHeight, settings.PrinterFooter},
      .Overwrite = {req.Timestamp, req.Oxygen, req.Helium, req.Mod, req.Customer},
      .Orig = {orig.Timestamp, orig.Oxygen, orig.Helium, orig.Temperature, orig.Pressure, orig.TankPressure, orig.Mod,
               orig.Blender, orig.Customer},
  };
  // A job that cannot be queued is not reported as printed.
  if (!queue->Enqueue(std::move(payload))) return answer(503, "print queue is full");
  return answer(201, {});
}

}  // namespace tankwright::web::mprint
