#pragma once

#include "base/error.hpp"
#include "printing/cups.hpp"
#include "printing/print_payload.hpp"

namespace tankwright::printing {

// One job: render the label, then hand it to CUPS. Errors read like
// "printing failed: lp command failed: exit status 1 (output: ...)".
base::Result<> doPrint(const PrintPayload& payload, const CupsOptions& options = {});

}  // namespace tankwright::printing
