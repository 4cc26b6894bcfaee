// Stands in for the gas analyzer in the browser tests: opens a pseudo-terminal,
// links its device side at the path given, prints "ready", then writes every line
// read from standard input into it. Ends (and removes the link) when its input ends.

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " LINK_PATH\n";
    return 2;
  }
  const std::string link = argv[1];

  // The device side starts raw, so nothing is echoed back or rewritten before the
  // program under test opens it and sets its own line settings. Keeping it open here
  // keeps the terminal alive while the reader closes and reopens it.
  termios raw{};
  cfmakeraw(&raw);
  int controller = -1;
  int device = -1;
  char name[256] = {};
  if (::openpty(&controller, &device, name, &raw, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  if (::symlink(name, link.c_str()) != 0) {
    std::perror("symlink");
    return 1;
  }
  std::cout << "ready" << std::endl;

  int status = 0;
  for (std::string line; std::getline(std::cin, line);) {
    line += '\n';
    if (!write_all(controller, line)) {
      std::perror("write");
      status = 1;
      break;
    }
  }
  ::unlink(link.c_str());
  ::close(device);
  ::close(controller);
  return status;
}
