#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "devices/discovery.hpp"

namespace tankwright::devices {

// The printers CUPS knows, after an empty entry that stands for "no
// printer". Never fails: without a usable lpstat only the empty entry is left.
std::vector<std::string> ListPrinters(const Discovery& where = {});

// The printer names from `lpstat -a`, or from `lpstat -p` when that fails or
// prints nothing but white space; sorted, each once. Each lpstat run is
// killed at limit and then counts as failed.
base::Result<std::vector<std::string>> listCupsPrinter(std::chrono::milliseconds limit);

// The names in lpstat's output: the word after "printer" on lines that
// start with it, the first word of every other non-blank line. Fails on a
// line that does not fit, with its line feed, into 64 KiB.
base::Result<std::vector<std::string>> printerNames(std::string_view output);

}  // namespace tankwright::devices
