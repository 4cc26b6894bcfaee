#pragma once

#include <chrono>
#include <span>
#include <string>

#include "base/error.hpp"

namespace tankwright::base {

// How a program run by run_program ended.
struct ProgramExit {
  enum class Kind { exited, signalled, timed_out };

  Kind kind = Kind::exited;
  int code = 0;  // the exit status, or the number of the signal that ended it
  std::chrono::milliseconds limit{0};
  std::string output;  // what was captured (see Capture)

  bool succeeded() const noexcept { return kind == Kind::exited && code == 0; }

  // "exit status 1", "killed by signal SIGSEGV" or "timed out after 30s": the
  // part of a "... command failed: %v (output: %s)" message that says why.
  std::string status_text() const;
};

// What of the program's output ends up in ProgramExit::output.
enum class Capture {
  stdout_and_stderr,  // one pipe, in the order written: error messages included
  stdout_only,        // standard error goes to /dev/null: for output that is parsed
};

// Runs program, looked up on PATH, with exactly these arguments and no shell.
// Standard input is /dev/null; output is captured as capture says; no other
// descriptor of ours reaches the program. A program still
// running at the limit is killed (SIGKILL, with everything it started in its
// process group) and reported as timed out. The error is for a program that
// could not be started at all: "cannot run lp: No such file or directory".
Result<ProgramExit> run_program(const std::string& program, std::span<const std::string> args,
                                std::chrono::milliseconds limit, Capture capture = Capture::stdout_and_stderr);

}  // namespace tankwright::base
