#pragma once

#include <string>

#include "base/error.hpp"
#include "printing/print_payload.hpp"

namespace tankwright::printing {

// The job's label as the bytes of a one-page PDF document.
base::Result<std::string> GeneratePDF(const PrintPayload& payload);

}  // namespace tankwright::printing
