/*
 * Times the page's requests one after another while a load runs on a second thread, and supplies
 * one such load: clients that trickle a request header byte by byte. measurePageBeside() owns the
 * stop flag: it starts the load, repeats the list of requests until the time is up, sets the flag
 * and joins the thread before it returns. trickle() drives its clients from one poll loop and
 * reports through two plain counters, which measurePageUnderSlowClients() may read because the
 * join came first.
 */
#include "load/slow_clients.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "load/loopback.hpp"
#include "load/stats.hpp"

namespace tankwright::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Lacks the empty line that would end the header, so even sent whole it is an unfinished request.
// The default load sends about 4 of its 62 bytes: one every 10 s for 35 s.
const std::string header = "GET /api/version HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: slow\r\n";

struct SlowClient {
  int fd = -1;
  std::size_t sent = 0;
  Clock::time_point next;
};

// Runs the slow clients on this thread until stop is set.
void trickle(unsigned short port, const SlowLoad& load, const std::atomic<bool>& stop, int& closedByServer,
             int& connected) {
  std::vector<SlowClient> clients(static_cast<std::size_t>(load.clients));
  const auto start = Clock::now();
  // Spread over one interval, so the bytes come in a steady stream.
  for (std::size_t i = 0; i < clients.size(); ++i) {
    // The interval is in whole seconds, and so is the result: with 1000 clients and 10 s, clients
    // 0 to 99 start at once and 100 to 199 a second later.
    clients[i].next = start + load.interval * static_cast<long>(i) / static_cast<long>(clients.size());
  }
  std::vector<pollfd> fds(clients.size());
  while (!stop) {
    const auto now = Clock::now();
    for (auto& client : clients) {
      if (now < client.next) continue;
      // When the connection fails, fd stays -1 and the next try comes an interval later.
      if (client.fd < 0) {
        client.fd = connectLoopback(port);
        client.sent = 0;
      }
      // At one byte per interval the header is far from its end when the
      // run is over.
      if (client.fd >= 0 && client.sent < header.size()) {
        if (::send(client.fd, &header[client.sent], 1, MSG_NOSIGNAL) == 1) ++client.sent;
      }
      client.next = now + load.interval;
    }
    for (std::size_t i = 0; i < clients.size(); ++i) fds[i] = pollfd{clients[i].fd, POLLIN, 0};
    // Waits 10 ms at most, so that the stop flag and clients that are due are seen soon.
    if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[512];
      // Data from the server is read and dropped; the connection counts as closed when recv
      // returns 0 or an error.
      if (::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) continue;
      // Closed by the server: back at once.
      ::close(clients[i].fd);
      clients[i].fd = -1;
      clients[i].next = Clock::now();
      ++closedByServer;
    }
  }
  for (auto& client : clients) {
    // A client between two connections at this moment is not counted as connected.
    if (client.fd < 0) continue;
    ++connected;
    ::close(client.fd);
  }
}

}  // namespace

const std::vector<std::string> pageRequests = {"/", "/api/settings", "/api/version",
                                               "/api/measurements?limit=20", "/api/shutdown"};

PageLatency measurePageBeside(unsigned short port, std::chrono::seconds duration,
                              const std::function<void(const std::atomic<bool>& stop)>& load) {
  PageLatency result;
  std::atomic<bool> stop{false};
  std::jthread beside;
  if (load) beside = std::jthread([&] { load(stop); });
  std::vector<double> latencies;
  const auto end = Clock::now() + duration;
  // Checked between rounds of the list, so a round once begun is finished and the run can last a
  // little past duration.
  while (Clock::now() < end) {
    for (const auto& target : pageRequests) {
      const auto asked = Clock::now();
      const auto answer = httpGet(port, target);
      const auto took = std::chrono::duration<double, std::micro>(Clock::now() - asked).count();
      ++result.requests;
      // A failed request counts in requests but leaves no latency, so the percentiles describe the
      // 200 answers alone.
      if (!answer || !answer->starts_with("HTTP/1.1 200")) {
        ++result.failures;
        continue;
      }
      latencies.push_back(took);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  stop = true;
  if (beside.joinable()) beside.join();
  // The ranks are rounded up: 50 latencies give the 25th smallest for p50 and the 50th for p99 and
  // the maximum. Without a successful request all three are 0.
  result.p50Us = percentile(latencies, 0.5);
  result.p99Us = percentile(latencies, 0.99);
  result.maxUs = percentile(latencies, 1);
  return result;
}

PageLatency measurePageUnderSlowClients(unsigned short port, const SlowLoad& load) {
  int closedByServer = 0;
  int connected = 0;
  // Stays empty without clients, so measurePageBeside() starts no thread and measures the page
  // alone.
  std::function<void(const std::atomic<bool>&)> slow;
  if (load.clients > 0) {
    slow = [&](const std::atomic<bool>& stop) { trickle(port, load, stop, closedByServer, connected); };
  }
  auto result = measurePageBeside(port, load.duration, slow);
  result.closedByServer = closedByServer;
  result.connected = connected;
  return result;
}

}  // namespace tankwright::bench
