#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tankwright::test {

// What one live client has seen of a run of readings numbered 1, 2, 3, ...
// (the number travels as the reading's helium value).
struct ReadingTally {
  long last = 0;         // the number of the newest reading
  long received = 0;     // readings received
  long lost = 0;         // numbers skipped over
  long duplicated = 0;   // numbers received again or out of order
  long db_updates = 0;   // "db_updated" events
  bool failed = false;   // the connection ended or a message was not understood
};

// n WebSocket clients of a server's /api/ws on 127.0.0.1:port, all served by
// one thread of their own, each keeping a tally of what it receives. Every
// client has finished its handshake when the constructor returns (it throws
// otherwise).
class LiveClients {
 public:
  LiveClients(unsigned short port, std::size_t n);
  ~LiveClients();
  LiveClients(const LiveClients&) = delete;
  LiveClients& operator=(const LiveClients&) = delete;

  std::vector<ReadingTally> tallies() const;
  // The smallest "last" over all clients: every client has seen that far.
  long everyone_has() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The analyzer's line for reading number n (helium n, everything else fixed).
std::string numbered_reading(long n);

}  // namespace tankwright::test
