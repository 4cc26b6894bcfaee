#pragma once

#include <string>
#include <string_view>

namespace tankwright::printing {

// The Windows-1252 form of a UTF-8 text, the encoding of the standard PDF
// fonts: "Müller 21.5 °C" keeps its ü and degree sign. A character that
// Windows-1252 lacks, a byte that is not valid UTF-8 and NUL become "?".
std::string cp1252(std::string_view utf8);

}  // namespace tankwright::printing
