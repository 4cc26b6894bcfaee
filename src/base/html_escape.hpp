#pragma once

#include <string>
#include <string_view>

namespace tankwright::base {

// Escapes & < > " ' for use in HTML text and attribute values.
std::string html_escape(std::string_view text);

}  // namespace tankwright::base
