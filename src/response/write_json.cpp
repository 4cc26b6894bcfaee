/*
 * Turns answer bodies into JSON responses: WriteJSON picks the to_json overload for the body's
 * type, and SetJSON stores the finished text. Both error answers begin with status and error, and
 * a refusal adds its code and parameters to the same object.
 */
#include "response/write_json.hpp"

#include <variant>

namespace tankwright::response {

void to_json(JsonWriter& w, const StatusResponse& v) {
  w.begin_object();
  if (!v.Status.empty()) w.key("status").value(v.Status);
  if (!v.Error.empty()) w.key("error").value(v.Error);
  w.end_object();
}

void SetJSON(Response& w, int status, std::string body) {
  w.set_header("Content-Type", "application/json");
  w.status = status;
  w.body = std::move(body);
}

Response ErrorJSON(int status, std::string_view message) {
  Response w;
  WriteJSON(w, status, StatusResponse{"error", message});
  return w;
}

void writeReason(JsonWriter& w, const base::Reason& reason) {
  w.key("code").value(base::codeName(reason.code));
  for (const auto& param : reason.params) {
    // Parameter names land beside status, error and code, so they must differ from these to keep
    // the keys unique.
    w.key(param.name);
    // The type held by the variant selects the JsonWriter::value overload.
    std::visit([&w](const auto& value) { w.value(value); }, param.value);
  }
}

namespace {

struct RefusedBody {
  std::string_view message;
  // Not owned; it is read only while WriteJSON runs.
  const base::Reason* reason;
};

void to_json(JsonWriter& w, const RefusedBody& v) {
  w.begin_object().key("status").value("error").key("error").value(v.message);
  writeReason(w, *v.reason);
  w.end_object();
}

}  // namespace

Response RefusedJSON(int status, std::string_view message, const base::Reason& reason) {
  Response w;
  WriteJSON(w, status, RefusedBody{message, &reason});
  return w;
}

}  // namespace tankwright::response
