#pragma once

#include "printing/print_job.hpp"
#include "response/json_writer.hpp"

namespace tankwright::printing {

// A job as one JSON object, the same in GET /api/print/jobs and in the live
// channel's print_job event:
// {"id":"7","template":"tank_label_mod","measurementId":"42","customer":"…",
//  "printer":"Label","state":"done","detail":"","cupsJob":"Label-123",
//  "created":1765000000,"updated":1765000003}
void to_json(response::JsonWriter& w, const PrintJob& job);

}  // namespace tankwright::printing
