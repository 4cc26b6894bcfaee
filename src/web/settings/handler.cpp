/*
 * Answers the settings endpoint: a GET returns the stored settings as JSON, a PUT or POST decodes
 * the body, checks it and stores it. The save path stops at the first step that fails, so storage
 * is reached only with a body that decoded and passed the checks. Reading and saving share the
 * store, which the handler points to but does not own.
 */
#include "web/settings/handler.hpp"

#include "response/write_json.hpp"
#include "storage/storage.hpp"
#include "web/request/json_body.hpp"
#include "web/settings/model.hpp"

namespace tankwright::web::settings {

namespace {

constexpr std::size_t maxNameBytes = 40;

// An empty error makes the status text "ok", so a caller that passes a failing status must pass a
// message too.
response::Response answer(int status, std::string_view error = {}) {
  response::Response w;
  response::WriteJSON(w, status, response::StatusResponse{error.empty() ? "ok" : "error", error});
  return w;
}

// Returns the message of the first rule broken, or an empty view when all hold. The messages are
// string literals, so the views stay valid after the call.
std::string_view validateUpdate(const AppSettings& s) {
  if (s.Language.empty()) return "language is required for update";
  if (s.SerialPort.empty()) return "serial port is required for update";
  if (s.LabelWidth <= 0) return "label width must be positive";
  if (s.LabelHeight <= 0) return "label height must be positive";
  if (s.DefaultBlender.size() > maxNameBytes) return "default blender must not exceed 40 characters";
  return {};
}

}  // namespace

response::Response Handler::HandleSettings(const request::Request& r) const {
  if (r.method == "GET") return handleGetSettings();
  if (r.method == "PUT" || r.method == "POST") return handleSaveSettings(r);
  return response::Status(405);
}

response::Response Handler::handleGetSettings() const {
  // A failed read still comes with what could be read; the page gets none of it.
  const auto [stored, failure] = store->settings().GetSettings();
  if (failure) return answer(500, "read failed");
  response::Response w;
  response::WriteJSON(w, 200, fromStored(stored));
  return w;
}

response::Response Handler::handleSaveSettings(const request::Request& r) const {
  AppSettings body;
  if (!decodeAppSettings(r.body, body)) return answer(400, request::invalid_json);
  if (const auto message = validateUpdate(body); !message.empty()) return answer(400, message);
  // Saving also asks the serial controller to look at the port again.
  if (!store->SaveSettings(toStored(body))) return answer(400, "Could not save settings");
  return answer(200);
}

}  // namespace tankwright::web::settings
