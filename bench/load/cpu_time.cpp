#include "load/cpu_time.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tankwright::bench {

namespace {

// utime+stime of a whole process, threads that ended included, at the
// clock tick's precision.
std::chrono::nanoseconds ticksOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  // The command name in parentheses may hold spaces; fields count from after it.
  const auto close = text.rfind(')');
  if (close == std::string::npos) throw std::runtime_error("cannot read /proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(text.substr(close + 2));
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;
  long long utime = 0, stime = 0;
  if (!(fields >> utime >> stime)) throw std::runtime_error("cannot read /proc/" + std::to_string(pid) + "/stat");
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  return std::chrono::nanoseconds((utime + stime) * 1'000'000'000LL / perSecond);
}

}  // namespace

CpuSample sampleCpu(const std::vector<pid_t>& processes) {
  CpuSample sample;
  for (const pid_t pid : processes) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    bool allRead = true;
    std::chrono::nanoseconds sum{0};
    std::set<pid_t> threads;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      std::ifstream in(task.path() / "schedstat");
      long long onCpu = 0;
      if (!(in >> onCpu)) {
        // A thread that ended while we listed them adds nothing; one that
        // is there without schedstat means the kernel keeps none.
        if (std::filesystem::exists(task.path())) allRead = false;
        continue;
      }
      sum += std::chrono::nanoseconds(onCpu);
      threads.insert(static_cast<pid_t>(std::stol(task.path().filename().string())));
    }
    if (error) throw std::runtime_error("cannot list the threads of process " + std::to_string(pid));
    if (!allRead || threads.empty()) {
      sum = ticksOf(pid);
      threads = {pid};
    }
    sample.total += sum;
    sample.threads.merge(threads);
  }
  return sample;
}

CpuMeter::CpuMeter(std::vector<pid_t> processes) : processes_(std::move(processes)), start_(sampleCpu(processes_)) {}

CpuMeter::Used CpuMeter::stop() const {
  const CpuSample end = sampleCpu(processes_);
  Used used;
  used.time = end.total - start_.total;
  used.endedThreads = static_cast<std::size_t>(std::ranges::count_if(
      start_.threads, [&](pid_t thread) { return !end.threads.contains(thread); }));
  return used;
}

}  // namespace tankwright::bench
