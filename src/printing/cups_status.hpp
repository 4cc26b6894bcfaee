#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "printing/print_job.hpp"

namespace tankwright::printing {

// "Label-123" from lp's "request id is Label-123 (1 file(s))", or "" when the
// output names no job.
std::string cupsJobFromLpOutput(std::string_view output);

// What the local CUPS says about one job and its printer (IPP values).
struct CupsJobStatus {
  int jobState = 0;  // 3 pending … 9 completed
  std::vector<std::string> jobReasons{};
  std::string jobPrinterMessage{};
  int printerState = 0;  // 3 idle, 4 processing, 5 stopped
  std::vector<std::string> printerReasons{};
  std::string printerMessage{};
};

// Asks the CUPS server of this environment (CUPS_SERVER, client.conf or the
// local socket) through libcups. Blocks until CUPS answers: call it only from
// a thread of its own.
base::Result<CupsJobStatus> askCups(std::string_view cupsJob);

// The job's state in our terms: done when CUPS completed it; failed with
// CUPS's reason when it was cancelled or aborted; waiting with the printer's
// message while CUPS holds it (printer stopped or unreachable, out of media,
// job held); sent otherwise.
struct CupsVerdict {
  JobState state = JobState::Sent;
  std::string detail{};
};
CupsVerdict judgeCupsJob(const CupsJobStatus& status);

}  // namespace tankwright::printing
