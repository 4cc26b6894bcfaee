/*
 * Holds the version string in one place and declares the handler that reports it.
 */
#pragma once

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::web::version {

inline constexpr std::string_view Version = "2.0.0";

// Any method: {"version":"2.0.0"}.
response::Response HandleVersion(const request::Request& r);

}  // namespace tankwright::web::version
