/*
 * Runs a child program with its output going into a pipe, and turns the way it ended into a
 * ProgramExit. One deadline, set before the spawn, covers both reading the pipe and waiting for
 * the exit. Reading comes first, because a child that fills the pipe would block and never exit if
 * nobody drained it. After a spawn that worked, the child is either collected with its own status
 * or killed with its group, then collected and reported as timed out.
 */
#include "base/child_process.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/unique_fd.hpp"

extern char** environ;

namespace tankwright::base {

namespace {

using Clock = std::chrono::steady_clock;

// Ties the two spawn objects to a scope, so that an early return from run_program still destroys
// them. Copying is off because two owners would destroy the same objects twice.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

std::string error_text(int number) { return ::strerror(number); }

// Whole seconds are tested first: 30000 gives "30s", 250 gives "250ms" and 1500 gives "1.5s".
std::string duration_text(std::chrono::milliseconds d) {
  const auto ms = d.count();
  if (ms % 1000 == 0) return fmt::format("{}s", ms / 1000);
  if (ms < 1000) return fmt::format("{}ms", ms);
  return fmt::format("{}s", static_cast<double>(ms) / 1000.0);
}

// A signal handler in this process can interrupt the wait, which says nothing about the child, so
// the call is repeated.
int wait_blocking(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

ProgramExit exit_of(int status, std::chrono::milliseconds limit, std::string output) {
  ProgramExit result;
  if (WIFSIGNALED(status)) {
    result.kind = ProgramExit::Kind::signalled;
    result.code = WTERMSIG(status);
  } else {
    result.code = WEXITSTATUS(status);
  }
  result.limit = limit;
  result.output = std::move(output);
  return result;
}

// Reads until end of file or the deadline; false when the deadline came first.
bool read_until_eof(int fd, Clock::time_point deadline, std::string& output) {
  char buffer[4096];
  for (;;) {
    // Rounding up makes a remaining 0.4 ms count as 1 ms; rounding down would report the deadline
    // before it had come.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd wanted{fd, POLLIN, 0};
    // The cap keeps the count within poll's int argument. A longer limit just takes several
    // rounds.
    const int ready = ::poll(&wanted, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    // A failed poll is treated like end of file, so the caller goes on to wait for the child until
    // the deadline.
    if (ready < 0 && errno != EINTR) return true;
    // Zero means this round of waiting ran out, negative that a signal interrupted it; both go
    // back to the deadline check.
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      return true;
    }
  }
}

}  // namespace

std::string ProgramExit::status_text() const {
  switch (kind) {
    case Kind::exited:
      return fmt::format("exit status {}", code);
    case Kind::signalled: {
      // The abbreviation comes without its prefix, "SEGV" for instance, and is null for a number
      // that has no name.
      const char* name = ::sigabbrev_np(code);
      return name ? fmt::format("killed by signal SIG{}", name) : fmt::format("killed by signal {}", code);
    }
    case Kind::timed_out:
      return fmt::format("timed out after {}", duration_text(limit));
  }
  return {};
}

Result<ProgramExit> run_program(const std::string& program, std::span<const std::string> args,
                                std::chrono::milliseconds limit, Capture capture) {
  const auto deadline = Clock::now() + limit;
  const auto cannot_run = [&](std::string_view step, int number) {
    return fail(step.empty() ? fmt::format("cannot run {}: {}", program, error_text(number))
                             : fmt::format("cannot run {}: {}: {}", program, step, error_text(number)));
  };

  int ends[2];
  // Close-on-exec keeps both ends out of programs that other threads start meanwhile. The copies
  // dup2 makes in the child do not carry the flag, so its output stays open.
  if (::pipe2(ends, O_CLOEXEC) != 0) return cannot_run("pipe", errno);
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, write_end.get(), STDOUT_FILENO);
  if (capture == Capture::stdout_and_stderr) {
    posix_spawn_file_actions_adddup2(&setup.actions, write_end.get(), STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // Descriptors opened elsewhere in the process without O_CLOEXEC must not
  // reach the child either.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  // The child starts with no blocked signals and default actions (the server
  // may ignore SIGPIPE), in a process group of its own so that a time-out can
  // kill whatever it started too.
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  // The system does not let the action of SIGKILL or SIGSTOP be changed, so neither belongs in the
  // set to reset.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  // The values set above take effect only for the flags named here.
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  // Two extra places hold the program name in front and the null pointer that ends the list. The
  // pointers borrow from program and args, which outlive the spawn.
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  // The parent has to drop its write end before reading; while it stayed open, end of file would
  // never arrive.
  write_end.reset();
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (spawned != 0) return cannot_run({}, spawned);

  std::string output;
  const bool eof = read_until_eof(read_end.get(), deadline, output);

  // End of output nearly always means the child is exiting; one that closed
  // its output and goes on still gets no more than the limit.
  if (eof) {
    for (;;) {
      int status = 0;
      // Asking without blocking lets the loop keep to the deadline even when the child has closed
      // its output and runs on.
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) return exit_of(status, limit, std::move(output));
      if (done < 0 && errno != EINTR) break;
      if (Clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } else {
    // Something it started may hold the pipe open after the child itself
    // ended within the limit: then its own status counts.
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return exit_of(status, limit, std::move(output));
  }

  // Process group 0 in the attributes made the child leader of a new group numbered like its pid,
  // so the negative pid reaches the whole group. If that fails, the child alone is signalled.
  if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
  // Collecting the killed child keeps it from staying behind as a zombie.
  wait_blocking(pid);
  ProgramExit result;
  result.kind = ProgramExit::Kind::timed_out;
  result.code = SIGKILL;
  result.limit = limit;
  result.output = std::move(output);
  return result;
}

}  // namespace tankwright::base
