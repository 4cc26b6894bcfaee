#pragma once

#include <string>
#include <string_view>

namespace tankwright::base {

// Double-quotes a text for a log line: `"` and `\` are escaped, the usual
// control characters become \a \b \f \n \r \t \v, other control bytes and
// bytes that are not valid UTF-8 become \xhh, non-printing characters \uhhhh,
// and printable UTF-8 stays as it is.
std::string quote(std::string_view text);

}  // namespace tankwright::base
