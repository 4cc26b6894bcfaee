#pragma once

#include <string>
#include <string_view>

namespace tankwright::cylinders {

// The serial as the register keeps it: as typed, in Unicode NFC, without the
// white space and invisible characters at its ends. Text that is not UTF-8
// comes back as it is (the checks refuse it).
std::string tidySerial(std::string_view serial);

// What two serials are compared by: NFKC, case folded, without default
// ignorable code points (zero-width space, soft hyphen, ...), white space,
// hyphens and dashes, dots and slashes. "ZR-4711", "zr 4711" and "ＺＲ４７１１"
// have one key, so a typo of that kind cannot make a second cylinder.
std::string serialKey(std::string_view serial);

}  // namespace tankwright::cylinders
