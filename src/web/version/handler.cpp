/*
 * Reports the program's version as a JSON object, which stays empty, without the "version" key,
 * when the version string is empty.
 */
#include "web/version/handler.hpp"

#include "response/write_json.hpp"

namespace tankwright::web::version {

namespace {

struct Response {
  std::string_view Version;
};

void to_json(response::JsonWriter& w, const Response& v) {
  w.begin_object();
  if (!v.Version.empty()) w.key("version").value(v.Version);
  w.end_object();
}

}  // namespace

response::Response HandleVersion(const request::Request&) {
  response::Response w;
  response::WriteJSON(w, 200, Response{Version});
  return w;
}

}  // namespace tankwright::web::version
