#pragma once

#include <concepts>

#include "response/http_response.hpp"
#include "response/json_writer.hpp"

namespace tankwright::response {

template <class T>
concept JsonBody = requires(const T& v, JsonWriter& w) {
  { to_json(w, v) };
};

// Sets the JSON content type and the status, and writes v as compact JSON
// followed by a line feed.
template <JsonBody T>
void WriteJSON(Response& w, int status, const T& v) {
  JsonWriter writer;
  to_json(writer, v);
  w.set_header("Content-Type", "application/json");
  w.status = status;
  w.body = writer.take();
  w.body.push_back('\n');
}

// The answer shape shared by most endpoints: "status" and "error", each left
// out when empty.
struct StatusResponse {
  std::string_view Status;
  std::string_view Error;
};
void to_json(JsonWriter& w, const StatusResponse& v);

// The API's error answer: status with {"status":"error","error":message}.
Response ErrorJSON(int status, std::string_view message);

}  // namespace tankwright::response
