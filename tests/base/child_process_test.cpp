/*
 * Runs real shell scripts and `ls` through `run_program` and checks the result that comes back.
 * The fixture writes scripts into its own directory and puts that directory first on PATH, so a
 * script is started by bare name just as an installed program would be. A program that started
 * yields a `ProgramExit` with its kind, code and combined output, even if it failed, crashed or
 * ran out of time. A program that could not start yields an error instead, which is why the tests
 * assert on the result before they dereference it.
 */
#include "base/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tankwright::base {
namespace {

using namespace std::chrono_literals;

// Small shell scripts in a fresh directory that is put first on PATH for the
// test's duration.
class ChildProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // `getenv` returns null for an unset variable, and building a `std::string` from null is
    // undefined, so that case is kept as an empty string.
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    ::setenv("PATH", (dir_.path().string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  void script(const std::string& name, const std::string& body) {
    const auto file = dir_.path() / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // Linux refuses to execute a file that is still open for writing.
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }

  test::TempDir dir_;
  std::string saved_path_;
};

TEST_F(ChildProcess, ReportsExitStatusAndOutput) {
  script("tw-ok", "echo fine");
  script("tw-fails", "echo 'lp: The printer or class does not exist.' >&2\nexit 1");
  // `$$` is the shell's own pid, so the started program itself dies by the signal. Had a child of
  // the shell crashed, the shell would have reported an ordinary exit status above 128.
  script("tw-crashes", "kill -SEGV $$");

  const auto ok = run_program("tw-ok", {}, 10s);
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_TRUE(ok->succeeded());
  EXPECT_EQ(ok->output, "fine\n");
  EXPECT_EQ(ok->status_text(), "exit status 0");

  const auto failed = run_program("tw-fails", {}, 10s);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->succeeded());
  EXPECT_EQ(failed->kind, ProgramExit::Kind::exited);
  EXPECT_EQ(failed->code, 1);
  EXPECT_EQ(failed->status_text(), "exit status 1");
  EXPECT_EQ(failed->output, "lp: The printer or class does not exist.\n");

  const auto crashed = run_program("tw-crashes", {}, 10s);
  ASSERT_TRUE(crashed);
  EXPECT_FALSE(crashed->succeeded());
  EXPECT_EQ(crashed->kind, ProgramExit::Kind::signalled);
  EXPECT_EQ(crashed->status_text(), "killed by signal SIGSEGV");
}

TEST_F(ChildProcess, InterleavesStandardOutputAndErrorInWrittenOrder) {
  // The order across the two streams can be kept only if both lead into the same pipe; with one
  // pipe for each, the reader could not tell whether `err1` came before `out2`.
  script("tw-chatty", "echo out1\necho err1 >&2\necho out2\necho err2 >&2");
  const auto ran = run_program("tw-chatty", {}, 10s);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->output, "out1\nerr1\nout2\nerr2\n");
}

TEST_F(ChildProcess, PassesEveryArgumentUnchangedAndUninterpreted) {
  // The brackets make an empty argument and blanks at either end visible: `""` prints as `[]`. If
  // a shell had handled the list, `$HOME` and `*` would have been expanded.
  script("tw-args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
  const std::vector<std::string> args = {"-d", "  --Label Printer; rm -rf / ", "$HOME", "", "*", "-t",
                                         "Tankwright Print"};
  const auto ran = run_program("tw-args", args, 10s);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->output,
            "[-d]\n[  --Label Printer; rm -rf / ]\n[$HOME]\n[]\n[*]\n[-t]\n[Tankwright Print]\n");
}

TEST_F(ChildProcess, AProgramThatCannotStartIsAnError) {
  const auto missing = run_program("tw-no-such-program", {}, 10s);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "cannot run tw-no-such-program: No such file or directory");

  script("tw-not-executable", "echo never");
  // This replaces the whole mode, so no execute bit is left for anyone and the start fails even
  // for root.
  std::filesystem::permissions(dir_.path() / "tw-not-executable", std::filesystem::perms::owner_read);
  const auto denied = run_program((dir_.path() / "tw-not-executable").string(), {}, 10s);
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().message(),
            "cannot run " + (dir_.path() / "tw-not-executable").string() + ": Permission denied");
}

TEST_F(ChildProcess, KillsAProgramPastItsLimitWithWhatItStarted) {
  // The script reports the pid of the sleep it starts, so the test can see
  // that the grandchild holding the pipe died too.
  script("tw-stuck", "echo started\nsleep 300 &\necho $!\nwait");
  // The background `sleep` inherits the script's output. If the shell alone were killed, a reader
  // waiting for end of file could be held up for as long as 300 seconds.
  const auto ran = run_program("tw-stuck", {}, 300ms);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->kind, ProgramExit::Kind::timed_out);
  EXPECT_FALSE(ran->succeeded());
  EXPECT_EQ(ran->status_text(), "timed out after 300ms");

  std::istringstream lines(ran->output);
  std::string first;
  pid_t sleeper = 0;
  lines >> first >> sleeper;
  EXPECT_EQ(first, "started");
  // Must stop the test here: a pid of 0 has no entry under `/proc`, so `dead` would report success
  // for a process that was never found.
  ASSERT_GT(sleeper, 0);
  // SIGKILL lands a moment later: the sleep must soon be gone, or a zombie
  // waiting for a reaper that is not us.
  const auto dead = [sleeper] {
    // The file begins like `4242 (sleep) S`, so the third word is the state. A process that is
    // gone has no such file, the reads fail, and that counts as dead.
    std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
    std::string pid_field, comm, state;
    return !(stat >> pid_field >> comm >> state) || state == "Z";
  };
  // Polls for at most 1000 × 10 ms, about ten seconds, and stops early once the process is gone.
  for (int i = 0; i < 1000 && !dead(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(dead());
}

TEST_F(ChildProcess, DurationTextsOfTimeOuts) {
  ProgramExit exit;
  // No program runs here; the result is filled in by hand because the text depends on `kind` and
  // `limit`. 1500 ms is shown as `1.5s`, while 200 ms, less than a second, stays in milliseconds.
  exit.kind = ProgramExit::Kind::timed_out;
  const struct {
    std::chrono::milliseconds limit;
    std::string_view text;
  } cases[] = {{30s, "timed out after 30s"}, {10s, "timed out after 10s"}, {1500ms, "timed out after 1.5s"},
               {200ms, "timed out after 200ms"}};
  for (const auto& c : cases) {
    exit.limit = c.limit;
    EXPECT_EQ(exit.status_text(), c.text);
  }
}

TEST_F(ChildProcess, NoDescriptorOfOursLeaksIntoTheChild) {
  // A descriptor opened without O_CLOEXEC, as a library might.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 0);
  // `dup2` never copies the close-on-exec flag, so 57 would survive an exec too. A number far
  // above the usual ones also catches closing that stops after the first few descriptors.
  const int high = ::dup2(leaky, 57);
  ASSERT_EQ(high, 57);

  // `/proc/self` is resolved by `ls`, so the listing shows the child's descriptors and not the
  // test's.
  const auto ran = run_program("ls", {{"/proc/self/fd"}}, 10s);
  ::close(leaky);
  ::close(high);
  ASSERT_TRUE(ran);
  ASSERT_TRUE(ran->succeeded()) << ran->output;
  std::set<std::string> fds;
  std::istringstream names(ran->output);
  for (std::string name; names >> name;) fds.insert(name);
  // 0-2 are the standard streams; 3 is the directory ls itself reads.
  EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2", "3"}));
}

TEST_F(ChildProcess, StandardInputIsEmpty) {
  // `cat` ends at once when its input is at end of file. With an inherited terminal it would wait
  // for typing until the limit, and `done` would never be printed.
  script("tw-reads", "cat; echo done");
  const auto ran = run_program("tw-reads", {}, 10s);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->output, "done\n");
}

}  // namespace
}  // namespace tankwright::base
