#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tankwright::web::request {

// The message of an id that is not one.
inline constexpr std::string_view invalid_id = "id must be an id";

// The id of a row as requests name it: decimal digits without sign, blanks
// or leading zeros, from 1 (where rows start) to the largest 64-bit integer.
// One spelling per row, so an id the answer echoes or links to is the one
// the program writes. Nothing for any other text.
std::optional<std::int64_t> parseId(std::string_view text);

}  // namespace tankwright::web::request
