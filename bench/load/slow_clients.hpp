#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tankwright::bench {

// Clients that each open a connection and send one byte of a request
// header every interval, never finishing it; a connection the server
// closes is opened again at once, as an attacker would.
struct SlowLoad {
  int clients = 1000;
  std::chrono::seconds interval{10};
  std::chrono::seconds duration{35};  // past one header deadline of 30 s
};

struct PageLatency {
  double p50Us = 0;
  double p99Us = 0;
  double maxUs = 0;
  int requests = 0;
  int failures = 0;
  int closedByServer = 0;  // slow connections the server closed
  int connected = 0;        // slow connections open at the end
};

// The requests the page makes when it loads, one at a time on fresh
// connections, over and over for duration, while load runs on a thread of
// its own until the flag it is given is set (nothing runs beside them when
// load is empty): their latency.
PageLatency measurePageBeside(unsigned short port, std::chrono::seconds duration,
                              const std::function<void(const std::atomic<bool>& stop)>& load);

// The same with load.clients slow clients alongside (none when it is 0).
PageLatency measurePageUnderSlowClients(unsigned short port, const SlowLoad& load);

// The page's requests: what it loads at start.
extern const std::vector<std::string> pageRequests;

}  // namespace tankwright::bench
