#pragma once

#include <string>
#include <string_view>

#include <termios.h>

namespace tankwright::test {

// A real pseudo-terminal standing in for the analyzer's serial device: the
// program under test opens path(); the test writes the analyzer's bytes into
// the other end. The test keeps a descriptor of the device side too, to look
// at the settings that the program left on it.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& path() const noexcept { return path_; }

  // Writes all of bytes, waiting while the reader catches up.
  void write(std::string_view bytes) const;

  // The device's line settings and whether it is claimed exclusively.
  termios settings() const;
  bool exclusive() const;

  // Closes both ends: the device vanishes like an unplugged analyzer.
  void unplug();

 private:
  int controller_ = -1;  // the analyzer's end
  int device_ = -1;
  std::string path_;
};

}  // namespace tankwright::test
