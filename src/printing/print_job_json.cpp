/*
 * Writes a print job as one JSON object into the caller's writer.
 */
#include "printing/print_job_json.hpp"

#include <string>

namespace tankwright::printing {

void to_json(response::JsonWriter& w, const PrintJob& job) {
  w.begin_object();
  // Sent as a string because a JavaScript number holds whole numbers exactly only up to 2^53, less
  // than 64 bits can reach.
  w.key("id").value(std::to_string(job.Id));
  w.key("template").value(job.Template);
  w.key("measurementId").value(job.MeasurementId);
  w.key("customer").value(job.Customer);
  w.key("printer").value(job.Printer);
  w.key("state").value(stateName(job.State));
  w.key("detail").value(job.Detail);
  w.key("cupsJob").value(job.CupsJob);
  w.key("created").value(job.Created);
  w.key("updated").value(job.Updated);
  w.end_object();
}

}  // namespace tankwright::printing
