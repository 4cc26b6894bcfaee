#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "printing/cups.hpp"
#include "printing/job_book.hpp"
#include "printing/print_payload.hpp"

namespace tankwright::printing {

// The print queue and its one worker thread, which takes jobs out in the
// order they came and runs them one at a time. Every outcome goes to the
// log: "INFO: print job done (...)", "ERROR: print job failed (...): ...",
// or "ERROR: print job panicked (...): ..." for a job that threw; the worker
// goes on with the next job in every case. Jobs given to Submit are also
// kept in the queue's job book and followed there to their end.
class Queue {
 public:
  // Jobs waiting besides the one being run.
  static constexpr std::size_t capacity = 100;

  // Runs one job; its value is the CUPS job that lp named, or "".
  using Job = std::function<base::Result<std::string>(const PrintPayload&)>;

  // Jobs are rendered and handed to CUPS (doPrint), and followed in CUPS
  // until it is done with them.
  explicit Queue(CupsOptions options = {});
  // Jobs are run by job instead; they end "sent" when it succeeds.
  explicit Queue(Job job);
  // Waits for the job in progress; jobs still waiting are dropped.
  ~Queue();
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  // Offers the job without waiting. A full queue drops it, logs
  // "ERROR: print queue is full, dropping job" and answers false.
  bool Enqueue(PrintPayload payload);

  // As Enqueue, and the job enters Jobs() as "queued" with its id; nothing
  // (no job, no id used) when the queue is full.
  std::optional<PrintJob> Submit(PrintPayload payload, std::string measurementId);

  // The jobs given to Submit.
  JobBook& Jobs();

  // The worker's side, kept out of this header.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace tankwright::printing
