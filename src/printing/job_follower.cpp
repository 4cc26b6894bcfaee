/*
 * Asks about print jobs over and over on one background thread and writes each answer's verdict to
 * the book. Follow puts jobs into incoming_ under mu_; the next round moves them into a list that
 * only the thread touches, so the slow questions run without the lock.
 */
#include "printing/job_follower.hpp"

#include <algorithm>
#include <iterator>

namespace tankwright::printing {

// thread_ is the last member, so run starts only once the mutex and lists it uses exist.
JobFollower::JobFollower(JobBook& book, Ask ask, Timing timing)
    : book_(book), ask_(std::move(ask)), timing_(timing), thread_([this](std::stop_token stop) { run(stop); }) {}

JobFollower::JobFollower(JobBook& book) : JobFollower(book, askCups, Timing{}) {}

JobFollower::~JobFollower() {
  thread_.request_stop();
  thread_.join();
}

bool JobFollower::Follow(std::uint64_t id, std::string cupsJob) {
  std::lock_guard lock(mu_);
  if (incoming_.size() + following_ >= capacity) return false;
  incoming_.push_back({id, std::move(cupsJob), std::chrono::steady_clock::now() + timing_.limit});
  return true;
}

void JobFollower::run(std::stop_token stop) {
  std::vector<Followed> followed;
  for (;;) {
    {
      std::unique_lock lock(mu_);
      // Only the stop request wakes it early: a new job waits for the next round.
      wake_.wait_for(lock, stop, timing_.every, [] { return false; });
      if (stop.stop_requested()) return;
      followed.insert(followed.end(), std::make_move_iterator(incoming_.begin()),
                      std::make_move_iterator(incoming_.end()));
      // The list and the count change under one lock, so Follow never misses the moved jobs in its
      // sum.
      incoming_.clear();
      following_ = followed.size();
    }
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(followed, [&](const Followed& job) {
      const auto status = ask_(job.cupsJob);
      if (status) {
        CupsVerdict verdict = judgeCupsJob(*status);
        book_.Update(job.id, verdict.state, std::move(verdict.detail));
        if (verdict.state == JobState::Done || verdict.state == JobState::Failed) return true;
      }
      // A failed question ends nothing by itself: the job is asked about again until its deadline.
      return now >= job.until;
    });
    std::lock_guard lock(mu_);
    following_ = followed.size();
  }
}

}  // namespace tankwright::printing
