/*
 * Answers a POST with the MOD computed for an oxygen and helium mix. The body is decoded, then
 * range-checked, and only then handed to CalculateMOD; a failure at either step gives a 400 with a
 * message.
 */
#include "web/mod/handler.hpp"

#include "mod/calculate_mod.hpp"
#include "response/write_json.hpp"
#include "web/request/json_body.hpp"

namespace tankwright::web::mod {

namespace {

struct RequestMOD {
  // Missing or null oxygen stays 0 and is refused, while missing helium passes as 0.
  float Oxygen = 0;
  float Helium = 0;
};

struct ResponseMOD {
  std::int32_t MOD = 0;
  std::string_view Error;
};

void to_json(response::JsonWriter& w, const ResponseMOD& v) {
  w.begin_object().key("mod").value(v.MOD);
  // On failure "mod" is still written, as 0, beside "error".
  if (!v.Error.empty()) w.key("error").value(v.Error);
  w.end_object();
}

std::string_view validateMODRequest(const RequestMOD& req) {
  if (req.Oxygen <= 0.0f || req.Oxygen > 100.0f) return "oxygen must be between 0 and 100";
  if (req.Helium < 0.0f || req.Helium > 100.0f) return "helium must be between 0 and 100";
  return {};
}

}  // namespace

response::Response HandleCalculateMOD(const request::Request& r) {
  response::Response w;
  if (r.method != "POST") return response::Status(405);
  RequestMOD req;
  if (!request::DecodeJSON(r.body, {{"oxygen", &req.Oxygen}, {"helium", &req.Helium}})) {
    response::WriteJSON(w, 400, ResponseMOD{0, request::invalid_json});
    return w;
  }
  if (const auto message = validateMODRequest(req); !message.empty()) {
    response::WriteJSON(w, 400, ResponseMOD{0, message});
    return w;
  }
  // Qualified from the global namespace, since a plain mod:: would find web::mod here.
  response::WriteJSON(w, 200, ResponseMOD{::tankwright::mod::CalculateMOD(req.Oxygen, req.Helium), {}});
  return w;
}

}  // namespace tankwright::web::mod
