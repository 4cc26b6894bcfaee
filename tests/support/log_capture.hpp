#pragma once

#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/sink.h>

namespace tankwright::test {

// Collects the messages logged while it lives (without the time prefix and
// the line feed), in place of standard error.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  void clear();

 private:
  std::vector<spdlog::sink_ptr> saved_;
  std::shared_ptr<class CaptureSink> sink_;
};

}  // namespace tankwright::test
