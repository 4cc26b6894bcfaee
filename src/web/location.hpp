#pragma once

#include <string>
#include <string_view>

#include "web/request/request.hpp"

namespace tankwright::web {

// The Location of a redirect to path (decoded, clean) on this server,
// keeping the request's query as it came. The path is percent-encoded again
// where it must be, so a "?", "%" or line break in it stays part of the path.
std::string redirectLocation(std::string_view path, const request::Request& r);

}  // namespace tankwright::web
