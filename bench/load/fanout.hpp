#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tankwright::bench {

// A pseudo-terminal that the server reads as its analyzer's serial port.
class Analyzer {
 public:
  Analyzer();
  ~Analyzer();
  Analyzer(const Analyzer&) = delete;
  Analyzer& operator=(const Analyzer&) = delete;

  // The device path to store as the serial port.
  const std::string& path() const noexcept { return path_; }
  void write(std::string_view bytes) const;

 private:
  int controller_ = -1;
  int device_ = -1;
  std::string path_;
};

// The analyzer lines of one run: count of them at perSecond, their
// timestamps counting up by a second from firstTimestamp (each run of a
// server takes timestamps after the last run's, so that no frame of an
// earlier run is taken for one of this run).
struct Readings {
  int count = 200;
  int perSecond = 20;
  std::int64_t firstTimestamp = 1714521600;  // 2024/05/01 00:00:00 UTC
};

struct FanoutResult {
  double p50Us = 0;
  double p99Us = 0;
  double maxUs = 0;
  double delivered = 0;  // fraction of readings × clients that arrived
  std::size_t frameBytes = 0;  // header and payload of a sample_data frame
};

// Open WebSocket clients of the live channel, read on one thread through
// epoll. A frame's arrival time is when epoll reported its socket readable,
// so the time spent on the other sockets is not charged to it.
class FanoutClients {
 public:
  FanoutClients(unsigned short port, int count);
  ~FanoutClients();
  FanoutClients(const FanoutClients&) = delete;
  FanoutClients& operator=(const FanoutClients&) = delete;

  // Writes the analyzer lines on their schedule and times each one from the
  // write to its "sample_data" frame at every client. After the last line,
  // reads on until a second passes without a new frame (10 s at most).
  FanoutResult measure(const Analyzer& analyzer, const Readings& readings);

 private:
  struct Client {
    int fd = -1;
    std::string pending;  // bytes of an incomplete frame
  };
  std::vector<Client> clients_;
  int epoll_ = -1;
};

}  // namespace tankwright::bench
