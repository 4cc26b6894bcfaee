#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tankwright::test {

// A program started for a test, its standard error kept in a file. Killed
// (SIGKILL) when the object dies while the program still runs.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& workdir);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const noexcept { return pid_; }
  void signal(int number) const;
  // The exit status, or nothing if the program has not ended within timeout
  // (or ended by a signal: then -signal).
  std::optional<int> wait(std::chrono::milliseconds timeout);
  std::string stderr_text() const;
  // Waits until standard error holds text (or timeout); true when it does.
  bool wait_for_stderr(const std::string& text, std::chrono::milliseconds timeout) const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path stderr_file_;
  std::optional<int> status_;
};

}  // namespace tankwright::test
