#pragma once

#include <string_view>

#include "response/http_response.hpp"

namespace tankwright::web {

// Answers a "Range" request for data: 206 with one part or a
// multipart/byteranges body, 416 for a range that is malformed or lies past
// the end, or the whole data (200) when the ranges would send more than it.
// w already carries the content type.
response::Response serve_ranges(response::Response w, std::string_view range, std::string_view data);

}  // namespace tankwright::web
