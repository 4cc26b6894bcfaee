#pragma once

#include <optional>
#include <string>

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::web::websocket {

struct UpgradeRefusal {
  response::Response answer;  // 400, 403 or 405 with the status's text
  std::string reason;         // for the log line
};

// Checks that the request is a WebSocket handshake this server accepts: GET,
// version 13, a proper key, and no Origin or one whose host[:port] equals
// the Host header (ASCII case ignored).
std::optional<UpgradeRefusal> checkUpgrade(const request::Request& r);

}  // namespace tankwright::web::websocket
