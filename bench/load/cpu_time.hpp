#pragma once

#include <chrono>
#include <set>
#include <vector>

#include <sys/types.h>

namespace tankwright::bench {

// CPU time of some processes at one moment, summed over all their threads.
struct CpuSample {
  std::chrono::nanoseconds total{0};
  std::set<pid_t> threads;  // the threads that were summed
};

// Reads the first field of /proc/<pid>/task/<tid>/schedstat (nanoseconds on
// the CPU) for every thread of every process; /proc/<pid>/schedstat alone is
// the main thread only. Where schedstat is missing, utime+stime of
// /proc/<pid>/stat in clock ticks. Throws when a process cannot be read.
CpuSample sampleCpu(const std::vector<pid_t>& processes);

// The CPU that processes use from its construction to stop().
class CpuMeter {
 public:
  explicit CpuMeter(std::vector<pid_t> processes);

  struct Used {
    std::chrono::nanoseconds time{0};
    // A thread that ended in between took its time with it: the figure is
    // short by that much.
    std::size_t endedThreads = 0;
  };
  Used stop() const;

 private:
  std::vector<pid_t> processes_;
  CpuSample start_;
};

}  // namespace tankwright::bench
