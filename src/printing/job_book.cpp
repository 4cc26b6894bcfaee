/*
 * Records print jobs and their progress for this run. Open adds a job, Update changes it by id,
 * and both pass the result to the listener while still holding mu_. List and Find hand out copies,
 * which stay valid after the lock is released.
 */
#include "printing/job_book.hpp"

#include <chrono>

namespace tankwright::printing {

std::string_view stateName(JobState state) {
  switch (state) {
    case JobState::Queued: return "queued";
    case JobState::Printing: return "printing";
    case JobState::Sent: return "sent";
    case JobState::Waiting: return "waiting";
    case JobState::Done: return "done";
    case JobState::Failed: return "failed";
  }
  // Reached for a value outside the enumerators.
  return "failed";
}

namespace {

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

JobBook::JobBook(Clock clock) : clock_(clock ? std::move(clock) : Clock(unixNow)) {}

void JobBook::SetListener(Listener listener) {
  std::lock_guard lock(mu_);
  listener_ = std::move(listener);
}

std::optional<PrintJob> JobBook::Open(PrintJob job, const std::function<bool(std::uint64_t id)>& offer) {
  std::lock_guard lock(mu_);
  // Held while offering: the worker cannot report on the job before it is here.
  job.Id = lastId_ + 1;
  job.State = JobState::Queued;
  job.Detail.clear();
  job.CupsJob.clear();
  job.Created = job.Updated = clock_();
  // offer runs under mu_, so it must not call back into the book. The id is provisional: with
  // lastId_ at 7, a refused job leaves it at 7 and the next job is offered 8 again.
  if (!offer(job.Id)) return std::nullopt;
  lastId_ = job.Id;
  jobs_.push_front(job);
  if (jobs_.size() > kept) jobs_.pop_back();
  if (listener_) listener_(job);
  return job;
}

void JobBook::Update(std::uint64_t id, JobState state, std::string detail, std::optional<std::string> cupsJob) {
  std::lock_guard lock(mu_);
  for (PrintJob& job : jobs_) {
    if (job.Id != id) continue;
    // A repeated report stays silent and keeps Updated as it was; a missing cupsJob counts as
    // unchanged.
    if (job.State == state && job.Detail == detail && (!cupsJob || *cupsJob == job.CupsJob)) return;
    job.State = state;
    job.Detail = std::move(detail);
    if (cupsJob) job.CupsJob = std::move(*cupsJob);
    job.Updated = clock_();
    if (listener_) listener_(job);
    return;
  }
}

std::vector<PrintJob> JobBook::List() const {
  std::lock_guard lock(mu_);
  return {jobs_.begin(), jobs_.end()};
}

std::optional<PrintJob> JobBook::Find(std::uint64_t id) const {
  std::lock_guard lock(mu_);
  for (const PrintJob& job : jobs_) {
    if (job.Id == id) return job;
  }
  return std::nullopt;
}

}  // namespace tankwright::printing
