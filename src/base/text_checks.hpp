#pragma once

#include <string_view>

namespace tankwright::base {

// Whether a text holds a character that breaks what it is printed into (a
// label, a CSV line, an SVG): a C0 or C1 control, DEL, U+FFFE or U+FFFF.
// With lineBreaks, line feed and carriage return are allowed (free notes).
// Bytes that are not UTF-8 are not looked at here.
bool hasControlCharacter(std::string_view text, bool lineBreaks = false);

// Whether a text shows nothing: empty, or only white space, zero-width
// characters and byte-order marks.
bool isInvisible(std::string_view text);

}  // namespace tankwright::base
