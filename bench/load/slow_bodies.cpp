/*
 * Measures how fast the page's requests are answered while many clients upload large bodies
 * slowly. measureSlowBodies() hands send() to measurePageBeside(), which runs it on a second
 * thread until the stop flag is set. There one loop drives the clients: it sends a piece for each
 * whose time has come, then polls for answers and counts them by status. The two threads share
 * figures without a lock: send() touches just the counters, and the page's result is assigned
 * after that thread was joined.
 */
#include "load/slow_bodies.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "load/loopback.hpp"

namespace tankwright::bench {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A save whose fill is padded with blanks to one mebibyte, the most a save
// may send.
std::string bodyRequest() {
  std::string body = R"({"timestamp":1900000000,"oxygen":32,"helium":0,"temperature":20,"pressure":1013,)"
                     R"("tankPressure":200,"mod":33,"blender":"Bench","customer":"Slow"})";
  // Blanks behind the closing brace are JSON whitespace, so the padded body still parses as the
  // same object.
  body.resize(1 << 20, ' ');
  return "POST /api/measurements HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct BodyClient {
  int fd = -1;
  std::size_t sent = 0;    // bytes of the request
  std::string answer;      // what came back so far
  Clock::time_point next;  // of the next piece, or of the next connection
};

// Runs the clients on this thread until stop is set.
void send(unsigned short port, const BodyLoad& load, const std::atomic<bool>& stop, BodyFigures& figures) {
  const std::string request = bodyRequest();
  std::vector<BodyClient> clients(static_cast<std::size_t>(load.clients));
  const auto start = Clock::now();
  // Spread over one interval, so the pieces come in a steady stream.
  for (std::size_t i = 0; i < clients.size(); ++i) {
    // With 300 clients and 500 ms, client 150 starts at 500 * 150 / 300 = 250 ms. Dividing first
    // would round 500 / 300 down to 1 ms.
    clients[i].next = start + load.interval * static_cast<long>(i) / static_cast<long>(clients.size());
  }
  // An fd of -1 marks a client without a connection; the loop opens a new one for it once next has
  // come.
  const auto close = [](BodyClient& client, Clock::time_point next) {
    ::close(client.fd);
    client.fd = -1;
    client.next = next;
  };
  std::vector<pollfd> fds(clients.size());
  while (!stop) {
    const auto now = Clock::now();
    for (auto& client : clients) {
      if (now < client.next) continue;
      if (client.fd < 0) {
        client.fd = connectLoopback(port);
        if (client.fd < 0) {
          ++figures.other;
          // A failed connection is counted once and tried again an interval later, not on every
          // pass of the loop.
          client.next = now + load.interval;
          continue;
        }
        ::fcntl(client.fd, F_SETFL, ::fcntl(client.fd, F_GETFL) | O_NONBLOCK);
        // A new connection starts the request from its first byte, and no bytes of an earlier
        // answer may be left in front of the new one.
        client.sent = 0;
        client.answer.clear();
      }
      if (client.sent < request.size()) {
        // The last piece is what remains: the header comes on top of the mebibyte, so 16 full
        // pieces of 64 KiB leave a short 17th.
        const auto piece = std::min(load.piece, request.size() - client.sent);
        const auto n = ::send(client.fd, request.data() + client.sent, piece, MSG_NOSIGNAL);
        // The socket may take less than the piece, or nothing when its buffer is full. Counting
        // what it took keeps the next piece at the right byte.
        if (n > 0) client.sent += static_cast<std::size_t>(n);
      }
      client.next = now + load.interval;
    }
    // poll ignores negative descriptors, so a client without a connection keeps its slot and
    // fds[i] matches clients[i].
    for (std::size_t i = 0; i < clients.size(); ++i) fds[i] = pollfd{clients[i].fd, POLLIN, 0};
    // The wait is short so that due pieces and the stop flag are noticed within about 10 ms.
    if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      auto& client = clients[i];
      char buffer[4096];
      const auto n = ::recv(client.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        client.answer.append(buffer, static_cast<std::size_t>(n));
        const auto answer = parseAnswer(client.answer);
        // The bytes so far stay in client.answer, and the next ones are appended to them.
        if (!answer) continue;
        if (answer->status == 201) {
          ++figures.saved;
          close(client, Clock::now());
        } else if (answer->status == 503) {
          // Asked again after its Retry-After.
          ++figures.busy;
          close(client, Clock::now() + 1s);
        } else {
          ++figures.other;
          close(client, Clock::now());
        }
        continue;
      }
      if (n < 0 && errno == EAGAIN) continue;
      // Closed without a whole answer.
      ++figures.other;
      close(client, Clock::now());
    }
  }
  // Bodies still under way at the end are dropped without being counted.
  for (auto& client : clients) {
    if (client.fd >= 0) ::close(client.fd);
  }
}

}  // namespace

BodyFigures measureSlowBodies(unsigned short port, const BodyLoad& load) {
  BodyFigures figures;
  figures.page = measurePageBeside(port, load.duration,
                                   [&](const std::atomic<bool>& stop) { send(port, load, stop, figures); });
  return figures;
}

}  // namespace tankwright::bench
