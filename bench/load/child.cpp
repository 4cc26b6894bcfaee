/*
 * Starts a program by fork and exec with its output going to a file, and stops it again within a
 * bounded grace period. spawnChild returns a bare pid, so the caller owes it a wait, which
 * stopChild does.
 */
#include "load/child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace tankwright::bench {

pid_t spawnChild(const std::vector<std::string>& argv, const std::filesystem::path& output) {
  // Checked before fork, because a failed exec shows up only later, as the child's exit status
  // 127.
  if (::access(argv.front().c_str(), X_OK) != 0) throw std::runtime_error("cannot run " + argv.front());
  // Everything the child needs is made before fork: after it, only calls
  // that are safe between fork and exec.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // execv finds the end of the arguments by this null pointer.
  args.push_back(nullptr);
  const std::string outputPath = output.string();
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start " + argv.front());
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);  // the tool died before prctl
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(out, STDERR_FILENO) < 0) {
      ::_exit(127);
    }
    // Not the pseudo-terminal, the clients' sockets or wrk's pipe.
    ::close_range(3, ~0U, 0);
    ::execv(args.front(), args.data());
    ::_exit(127);
  }
  return pid;
}

std::optional<int> stopChild(pid_t pid, std::chrono::milliseconds grace) {
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  int raw = 0;
  // waitpid has no timeout, so it is polled: 0 means that the child still runs.
  while (::waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      // No status here even if the child exited by itself just before the SIGKILL: overrunning the
      // grace period counts as killed.
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(raw) ? std::optional<int>(WEXITSTATUS(raw)) : std::nullopt;
}

}  // namespace tankwright::bench
