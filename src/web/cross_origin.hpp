#pragma once

#include <optional>
#include <string>

#include "web/request/request.hpp"

namespace tankwright::web {

// Whether a request that may change something comes from a browser page of
// another origin. Such a page can send a form or a text/plain fetch without
// asking first, so every method but GET, HEAD and OPTIONS is checked:
// Sec-Fetch-Site, when sent, must be "same-origin" or "none"; without it, an
// Origin, when sent, must name the Host (ASCII case ignored); a request
// with neither header (a script, curl) goes on.
//
// Nothing when the request may go on; otherwise what it came from for the
// log line: its Origin, or its Sec-Fetch-Site when it sent no Origin.
std::optional<std::string> crossOriginSource(const request::Request& r);

}  // namespace tankwright::web
