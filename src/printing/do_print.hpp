#pragma once

#include <string>

#include "base/error.hpp"
#include "printing/cups.hpp"
#include "printing/print_payload.hpp"

namespace tankwright::printing {

// One job: render the label, then hand it to CUPS. The result is the CUPS
// job that lp named ("Label-123"), or "" when its output named none. Errors
// read like "printing failed: lp command failed: exit status 1 (output: ...)".
base::Result<std::string> doPrint(const PrintPayload& payload, const CupsOptions& options = {});

}  // namespace tankwright::printing
