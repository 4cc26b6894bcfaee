#include "support/pseudo_terminal.hpp"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tankwright::test {

namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

PseudoTerminal::PseudoTerminal() {
  char name[256] = {};
  if (::openpty(&controller_, &device_, name, nullptr, nullptr) != 0) fail("openpty");
  path_ = name;
  // Neither end may leak into a program the test starts: its copy would
  // keep the device alive after unplug().
  for (const int fd : {controller_, device_}) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl");
  }

  // Start far from what the reader must set (9600 baud, two stop bits, both
  // kinds of flow control, cooked with echo, reads that may return nothing),
  // so that the tests see the reader set each of them. Data bits and parity
  // cannot be tried: a pseudo-terminal always keeps 8 bits without parity.
  termios start = settings();
  cfsetispeed(&start, B9600);
  cfsetospeed(&start, B9600);
  start.c_cflag |= CSTOPB | CRTSCTS;
  start.c_iflag |= IXON | IXOFF | ICRNL | INLCR;
  start.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  start.c_oflag |= OPOST;
  start.c_cc[VMIN] = 0;
  start.c_cc[VTIME] = 10;
  if (::tcsetattr(device_, TCSANOW, &start) != 0) fail("tcsetattr");
}

PseudoTerminal::~PseudoTerminal() { unplug(); }

void PseudoTerminal::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = ::write(controller_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("write to pseudo-terminal");
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

termios PseudoTerminal::settings() const {
  termios settings{};
  if (::tcgetattr(device_, &settings) != 0) fail("tcgetattr");
  return settings;
}

bool PseudoTerminal::exclusive() const {
  int exclusive = 0;
  if (::ioctl(device_, TIOCGEXCL, &exclusive) != 0) fail("TIOCGEXCL");
  return exclusive != 0;
}

void PseudoTerminal::unplug() {
  if (device_ >= 0) ::close(device_);
  if (controller_ >= 0) ::close(controller_);
  device_ = controller_ = -1;
}

}  // namespace tankwright::test
