#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "printing/cups_status.hpp"
#include "printing/job_book.hpp"

namespace tankwright::printing {

// Follows jobs that CUPS took until CUPS finishes them, on a thread of its
// own: asking CUPS can take as long as CUPS takes, and neither the print
// worker nor an io thread may wait for that. Every `every` it asks CUPS about
// each job and moves the job in the book; a job leaves when it is done or
// failed, or after `limit`. Where CUPS cannot be asked, the job stays as it is.
class JobFollower {
 public:
  using Ask = std::function<base::Result<CupsJobStatus>(std::string_view cupsJob)>;
  struct Timing {
    std::chrono::milliseconds every = std::chrono::seconds(2);
    std::chrono::milliseconds limit = std::chrono::minutes(10);
  };
  // Jobs followed at once; a job beyond them stays "sent".
  static constexpr std::size_t capacity = 100;

  JobFollower(JobBook& book, Ask ask, Timing timing);
  // Asks the local CUPS every 2 s, for at most 10 minutes a job.
  explicit JobFollower(JobBook& book);
  // Stops the thread between two questions to CUPS.
  ~JobFollower();
  JobFollower(const JobFollower&) = delete;
  JobFollower& operator=(const JobFollower&) = delete;

  // Offers the job, never waiting for the thread; false when full.
  bool Follow(std::uint64_t id, std::string cupsJob);

 private:
  struct Followed {
    std::uint64_t id;
    std::string cupsJob;
    std::chrono::steady_clock::time_point until;
  };
  void run(std::stop_token stop);

  JobBook& book_;
  Ask ask_;
  Timing timing_;
  std::mutex mu_;
  std::condition_variable_any wake_;
  std::vector<Followed> incoming_;
  std::size_t following_ = 0;  // taken over by the thread
  std::jthread thread_;
};

}  // namespace tankwright::printing
