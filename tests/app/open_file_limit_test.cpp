// The program against clients that never finish a request: its header
// deadline as it ships, and a small open-file limit, which it raises to the
// hard one and under which such clients cannot keep the page from anybody
// else.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.hpp"
#include "support/program.hpp"
#include "support/temp_dir.hpp"

namespace tankwright {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Put in front of the program's command line to start it under the limits given as soft:hard; "--"
// ends prlimit's own options.
const std::string prlimit = "/usr/bin/prlimit";

// A connection of the test's own, closed when it goes.
class Connection {
 public:
  explicit Connection(unsigned short port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect is only recorded here; send then returns false, and the caller decides
    // whether that matters.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A growing vector moves its connections. The source is left with -1, which the destructor
  // skips, so a descriptor is closed just once.
  Connection(Connection&& other) noexcept : fd_(std::exchange(other.fd_, -1)), connected_(other.connected_) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // True only if all bytes were taken, so a partial send counts as a failure. MSG_NOSIGNAL makes
  // writing to a connection the server has closed return an error; otherwise SIGPIPE could end the
  // test program.
  bool send(const std::string& bytes) {
    return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes or the deadline passes.
  std::string receive(Clock::time_point deadline) {
    // The result alone does not tell a close from a passed deadline, since both return what has
    // arrived so far. A caller that needs to know measures the time.
    std::string out;
    char chunk[4096];
    while (Clock::now() < deadline) {
      pollfd readable{fd_, POLLIN, 0};
      // Waiting in steps of 10 ms lets the loop look at the deadline again, and recv is reached
      // only when it has something to report.
      if (::poll(&readable, 1, 10) <= 0) continue;
      const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// "Max open files  256  256  files" of /proc/PID/limits, as "256 256".
std::string open_file_limits(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max open files")) continue;
    // The label is 14 characters long; the padding after it is skipped by >>.
    std::istringstream fields(line.substr(14));
    std::string soft, hard;
    fields >> soft >> hard;
    return soft + " " + hard;
  }
  return {};
}

// Counts the entries of /proc/PID/fd, one for each open descriptor. Errors end the loop instead of
// throwing, so a directory that cannot be opened gives 0.
std::size_t open_descriptors(pid_t pid) {
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  std::size_t n = 0;
  for (fs::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) ++n;
  return n;
}

TEST(SlowClients, HalfAHeaderIsClosedAfterThirtySeconds) {
  test::TempDir dir;
  test::Program program(dir.path(), {"-simulate"});
  ASSERT_TRUE(program.wait_until_listening()) << program.child().stderr_text();
  Connection slow(program.port());
  const auto sent = Clock::now();
  // The blank line that ends a header is left out, so the server goes on waiting for the rest.
  ASSERT_TRUE(slow.send("GET /api/version HTTP/1.1\r\nHost: x\r\n"));
  // The 40 s lie beyond the server's 30 s deadline, so the server should close first. The empty
  // text means it closes without sending a response.
  EXPECT_EQ(slow.receive(sent + 40s), "");
  const auto after = Clock::now() - sent;
  // One second of slack, because the connection was opened before the time in sent was taken.
  EXPECT_GE(after, 29s);
  EXPECT_LT(after, 40s) << "still open";
  EXPECT_TRUE(program.child().wait_for_stderr("closing 1 slow connections (header not complete after 30s)\n", 5s))
      << program.child().stderr_text();
}

TEST(OpenFileLimit, TheSoftLimitIsRaisedToTheHardOne) {
  test::TempDir dir;
  test::Program program(dir.path(), {"-simulate"}, {prlimit, "--nofile=256:4096", "--"});
  ASSERT_TRUE(program.wait_until_listening()) << program.child().stderr_text();
  EXPECT_EQ(open_file_limits(program.child().pid()), "4096 4096");
  // Silently.
  EXPECT_EQ(program.child().stderr_text().find("open-file limit"), std::string::npos);
}

TEST(OpenFileLimit, HalfSentHeadersCannotLockThePageOut) {
  test::TempDir dir;
  // With soft and hard limit equal there is nothing to raise, so the program has to manage with
  // 256 descriptors.
  test::Program program(dir.path(), {"-simulate"}, {prlimit, "--nofile=256:256", "--"});
  ASSERT_TRUE(program.wait_until_listening()) << program.child().stderr_text();
  const pid_t pid = program.child().pid();
  ASSERT_EQ(open_file_limits(pid), "256 256");
  // "Connection: close" makes the server end the connection after its answer, so receive returns
  // then and does not use up its deadline.
  const std::string version = "GET /api/version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  {
    Connection first(program.port());
    ASSERT_TRUE(first.send(version));
    ASSERT_NE(first.receive(Clock::now() + 5s).find("{\"version\":"), std::string::npos);
  }
  std::size_t before = 0;
  // Two counts 100 ms apart must agree, so that a descriptor still being closed after the first
  // request does not get into the baseline.
  ASSERT_TRUE(test::eventually([&] {
    before = open_descriptors(pid);
    std::this_thread::sleep_for(100ms);
    return open_descriptors(pid) == before;
  }));

  {
    std::vector<Connection> slow;
    // 400 connections are more than the 256 descriptors allowed. The vector keeps this side of
    // them open while the page is requested, and the result of send is ignored because the server
    // may already have dropped some.
    for (int i = 0; i < 400; ++i) {
      slow.emplace_back(program.port());
      slow.back().send("GET /api/version HTTP/1.1\r\nHost: x\r\n");
    }
    Connection page(program.port());
    const auto asked = Clock::now();
    ASSERT_TRUE(page.send(version));
    // One second is far below the 30 s header deadline, so the answer cannot be owed to slow
    // clients timing out.
    const auto answer = page.receive(asked + 1s);
    EXPECT_NE(answer.find("{\"version\":\"2.0.0\"}"), std::string::npos) << "no answer within a second: " << answer;
    EXPECT_TRUE(program.child().wait_for_stderr("too many open connections (", 5s)) << program.child().stderr_text();
  }
  // The test's own connections were closed at the end of the block, so the count must fall back to
  // the baseline; a higher one would mean leaked descriptors.
  EXPECT_TRUE(test::eventually([&] { return open_descriptors(pid) == before; }))
      << open_descriptors(pid) << " descriptors open, " << before << " before";
  const auto log = program.child().stderr_text();
  const auto first = log.find("too many open connections (");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("too many open connections (", first + 1), std::string::npos) << "logged more than once a minute";
  EXPECT_NE(log.find("), closing the oldest idle ones\n", first), std::string::npos) << log;
}

}  // namespace
}  // namespace tankwright
