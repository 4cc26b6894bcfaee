/*
 * Answers shutdown requests without stopping anything, with a JSON body for GET and POST that says
 * shutdown is not available.
 */
#include "web/shutdown/handler.hpp"

#include "response/write_json.hpp"

namespace tankwright::web::shutdown {

namespace {

struct AvailabilityResponse {
  bool Available;
};

void to_json(response::JsonWriter& w, const AvailabilityResponse& v) {
  w.begin_object().key("available").value(v.Available).end_object();
}

}  // namespace

response::Response HandleShutdown(const request::Request& r) {
  response::Response w;
  if (r.method == "GET") {
    response::WriteJSON(w, 200, AvailabilityResponse{false});
  } else if (r.method == "POST") {
    response::WriteJSON(w, 501, response::StatusResponse{"error", "shutdown is not available"});
  } else {
    // Replaces the response built above as a whole; nothing has been written to it on this path.
    w = response::Status(405);
  }
  return w;
}

}  // namespace tankwright::web::shutdown
