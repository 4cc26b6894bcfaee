#pragma once

#include <string>
#include <string_view>

namespace tankwright::web {

// The canonical form of a request path: one slash between segments, no "."
// or ".." segments, rooted at "/", a trailing slash kept. Requests for any
// other form are redirected to this one.
std::string cleanPath(std::string_view path);

}  // namespace tankwright::web
