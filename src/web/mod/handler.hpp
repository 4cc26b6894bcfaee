#pragma once

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::web::mod {

// POST {"oxygen":..,"helium":..} → {"mod":..}.
response::Response HandleCalculateMOD(const request::Request& r);

}  // namespace tankwright::web::mod
