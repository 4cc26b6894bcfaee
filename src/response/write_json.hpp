#pragma once

#include <concepts>
#include <string>

#include "base/refusal.hpp"
#include "response/http_response.hpp"
#include "response/json_writer.hpp"

namespace tankwright::response {

template <class T>
concept JsonBody = requires(const T& v, JsonWriter& w) {
  { to_json(w, v) };
};

// v as compact JSON followed by a line feed: the body of a JSON answer.
template <JsonBody T>
std::string JSONText(const T& v) {
  JsonWriter writer;
  to_json(writer, v);
  std::string text = writer.take();
  text.push_back('\n');
  return text;
}

// Sets the JSON content type, the status and the body made by JSONText.
void SetJSON(Response& w, int status, std::string body);

// Sets the JSON content type and the status, and writes v as compact JSON
// followed by a line feed.
template <JsonBody T>
void WriteJSON(Response& w, int status, const T& v) {
  SetJSON(w, status, JSONText(v));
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

// Writes "code" and the reason's named values as keys of the object being
// written.
void writeReason(JsonWriter& w, const base::Reason& reason);

// A refusal the API's contract leaves open:
// {"status":"error","error":message,"code":…} and the reason's values.
Response RefusedJSON(int status, std::string_view message, const base::Reason& reason);
inline Response RefusedJSON(int status, const base::Refused& refused) {
  return RefusedJSON(status, refused.message, refused.reason);
}

}  // namespace tankwright::response
