#include "response/write_json.hpp"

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

}  // namespace tankwright::response
