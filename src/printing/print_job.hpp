#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tankwright::printing {

// Where a print job stands. queued → printing (rendering, lpoptions, lp) →
// sent (CUPS took it) → done; failed from printing (our error) or from
// sent/waiting (CUPS aborted or cancelled it); waiting while CUPS holds it.
enum class JobState { Queued, Printing, Sent, Waiting, Done, Failed };

// "queued", "printing", "sent", "waiting", "done", "failed".
std::string_view stateName(JobState state);

// One print job as the page sees it.
struct PrintJob {
  std::uint64_t Id = 0;  // counts up from 1 within the run
  std::string Template{};
  std::string MeasurementId{};
  std::string Customer{};
  std::string Printer{};
  JobState State = JobState::Queued;
  std::string Detail{};   // the error, or the printer's message while waiting
  std::string CupsJob{};  // "Label-123" once lp named it
  std::int64_t Created = 0;  // seconds since 1970 UTC
  std::int64_t Updated = 0;
};

}  // namespace tankwright::printing
