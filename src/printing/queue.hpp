#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "base/error.hpp"
#include "printing/cups.hpp"
#include "printing/print_payload.hpp"

namespace tankwright::printing {

// The print queue and its one worker thread, which takes jobs out in the
// order they came and runs them one at a time. Every outcome goes to the
// log only: "INFO: print job done (...)", "ERROR: print job failed (...): ...",
// or "ERROR: print job panicked (...): ..." for a job that threw; the worker
// goes on with the next job in every case.
class Queue {
 public:
  // Jobs waiting besides the one being run.
  static constexpr std::size_t capacity = 100;

  using Job = std::function<base::Result<>(const PrintPayload&)>;

  // Jobs are rendered and handed to CUPS (doPrint).
  explicit Queue(CupsOptions options = {});
  // Jobs are run by job instead.
  explicit Queue(Job job);
  // Waits for the job in progress; jobs still waiting are dropped.
  ~Queue();
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  // Offers the job without waiting. A full queue drops it, logs
  // "ERROR: print queue is full, dropping job" and answers false.
  bool Enqueue(PrintPayload payload);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tankwright::printing
