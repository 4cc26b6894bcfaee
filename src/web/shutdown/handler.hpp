#pragma once

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::web::shutdown {

// GET tells the page that it cannot shut the program down; POST says so
// with 501 instead of pretending to stop; anything else is 405.
response::Response HandleShutdown(const request::Request& r);

}  // namespace tankwright::web::shutdown
