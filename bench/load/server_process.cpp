/*
 * Runs the server binary as a child process and observes it from outside: its memory through
 * /proc, its progress through the text of its log file, which is read afresh for each query. The
 * child's pid ties the methods together: stop() ends the child and sets the pid to -1, so the
 * destructor may follow an explicit stop(). freePort() asks the kernel for a port number that a
 * caller can pass to the constructor.
 */
#include "load/server_process.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "load/child.hpp"

namespace tankwright::bench {

ServerProcess::ServerProcess(const std::string& binary, unsigned short port, const std::filesystem::path& dbDir,
                             const std::filesystem::path& logFile)
    : pid_(spawnChild({binary, "-port", std::to_string(port), "-dbpath", dbDir.string()}, logFile)),
      logFile_(logFile) {}

ServerProcess::~ServerProcess() { stop(); }

std::optional<Memory> ServerProcess::memory() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  Memory memory;
  bool found = false;
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    long kib = 0;
    // "VmRSS:  5120 kB" gives the name with its colon and 5120; the unit is left unread.
    fields >> name >> kib;
    if (name == "VmRSS:") {
      memory.rssKiB = kib;
      found = true;
    } else if (name == "VmHWM:") {
      memory.hwmKiB = kib;
    } else if (name == "RssAnon:") {
      memory.anonKiB = kib;
    } else if (name == "RssFile:") {
      memory.fileKiB = kib;
    }
  }
  // VmRSS decides whether there is a reading: an unreadable file, or a zombie's status without
  // memory lines, gives nothing. The other fields stay 0 when their line is absent.
  if (!found) return std::nullopt;
  return memory;
}

std::string ServerProcess::log() const {
  std::ifstream in(logFile_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ServerProcess::waitForLog(const std::string& text, int count, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const std::string all = log();
    int found = 0;
    // Goes on behind each hit, so hits do not overlap: "aa" counts twice in "aaaa".
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++found;
    if (found >= count) return true;
    // Checked after the log was searched, so even a timeout of 0 looks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<int> ServerProcess::stop() {
  if (pid_ <= 0) return std::nullopt;
  const auto status = stopChild(pid_, std::chrono::seconds(2));
  // Forgotten at once, so that a second call cannot signal a process that has since been given the
  // same number.
  pid_ = -1;
  return status;
}

unsigned short freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  // The port stays 0 from the initialisation, which lets the kernel choose one; getsockname then
  // writes its choice into addr.
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace tankwright::bench
