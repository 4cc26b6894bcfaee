#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

namespace tankwright::bench {

struct Memory {
  long rssKiB = 0;   // VmRSS
  long hwmKiB = 0;   // VmHWM: the peak of VmRSS so far
  long anonKiB = 0;  // RssAnon: the part of VmRSS that is the program's own
  long fileKiB = 0;  // RssFile: pages of the program file and the libraries
};

// The real program, started on a database directory and a port, with its
// log in a file. Stopped with SIGTERM (SIGKILL after 2 s) when the object dies.
class ServerProcess {
 public:
  ServerProcess(const std::string& binary, unsigned short port, const std::filesystem::path& dbDir,
                const std::filesystem::path& logFile);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  pid_t pid() const noexcept { return pid_; }
  std::optional<Memory> memory() const;
  std::string log() const;
  // Waits until the log holds text at least count times.
  bool waitForLog(const std::string& text, int count, std::chrono::milliseconds timeout) const;
  // SIGTERM and wait; the exit status, or nothing when it had to be killed.
  std::optional<int> stop();

 private:
  pid_t pid_ = -1;
  std::filesystem::path logFile_;
};

// A port that was free a moment ago on the loopback interface.
unsigned short freePort();

}  // namespace tankwright::bench
