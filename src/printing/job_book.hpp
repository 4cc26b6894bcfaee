#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "printing/print_job.hpp"

namespace tankwright::printing {

// The print jobs of this run, in memory: the newest `kept` of them. Every
// change of a job's state (or of its detail or CUPS id) is reported to the
// listener with the job as it now is.
//
// Threads: the HTTP handlers open jobs, the print worker and the CUPS
// follower update them, readers list them; all of it under one lock. The
// listener is called under that lock, so calls come one at a time and in the
// order of the changes; it must return at once (offer into queues, never
// wait) and must not call back into the book.
class JobBook {
 public:
  static constexpr std::size_t kept = 50;
  using Listener = std::function<void(const PrintJob&)>;
  using Clock = std::function<std::int64_t()>;

  explicit JobBook(Clock clock = {});
  JobBook(const JobBook&) = delete;
  JobBook& operator=(const JobBook&) = delete;

  // Replaces the listener; an empty one reports to nobody.
  void SetListener(Listener listener);

  // Gives job the next id and state "queued", then lets offer queue it; only
  // if offer accepts does the job enter the book (and get reported), so a job
  // that could not be queued leaves no trace and uses no id.
  std::optional<PrintJob> Open(PrintJob job, const std::function<bool(std::uint64_t id)>& offer);

  // Moves a job to state with detail (and its CUPS id, when given); nothing
  // when the job has left the book or nothing changes.
  void Update(std::uint64_t id, JobState state, std::string detail, std::optional<std::string> cupsJob = {});

  // Newest first.
  std::vector<PrintJob> List() const;
  std::optional<PrintJob> Find(std::uint64_t id) const;

 private:
  Clock clock_;
  mutable std::mutex mu_;
  Listener listener_;
  std::uint64_t lastId_ = 0;
  std::deque<PrintJob> jobs_;  // newest first
};

}  // namespace tankwright::printing
