/*
 * Connects a set of WebSocket clients to a local server and counts what arrives. The constructor
 * connects and shakes hands in the caller's thread, queues a first read for each client and then
 * starts one thread, on which the read handlers run and queue the next read. They update the
 * tallies under mu, which tallies() and everyone_has() take to read them from other threads.
 */
#include "support/live_clients.hpp"

#include <charconv>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

namespace tankwright::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

struct Client {
  explicit Client(asio::io_context& io) : ws(io) {}
  beast::websocket::stream<tcp::socket> ws;
  beast::flat_buffer buffer;
  ReadingTally tally;  // under LiveClients::Impl::mu
};

// The reading number in a sample_data message, or nothing.
std::optional<long> reading_number(std::string_view message) {
  constexpr std::string_view key = "\"helium\":";
  const auto at = message.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  long n = 0;
  const char* start = message.data() + at + key.size();
  // Stops at the first character that is not a digit, so "helium":12.5 gives 12.
  const auto [end, error] = std::from_chars(start, message.data() + message.size(), n);
  if (error != std::errc() || end == start) return std::nullopt;
  return n;
}

}  // namespace

struct LiveClients::Impl {
  asio::io_context io;
  std::vector<std::unique_ptr<Client>> clients;
  mutable std::mutex mu;
  std::thread thread;

  void read(Client& c) {
    c.ws.async_read(c.buffer, [this, &c](boost::system::error_code error, std::size_t) {
      std::lock_guard lock(mu);
      if (error) {
        c.tally.failed = true;
        return;
      }
      const std::string message = beast::buffers_to_string(c.buffer.data());
      c.buffer.consume(c.buffer.size());
      if (message == "{\"event\":\"db_updated\"}\n") {
        ++c.tally.db_updates;
      } else if (const auto n = reading_number(message)) {
        if (*n <= c.tally.last) {
          ++c.tally.duplicated;
        } else {
          // After 1 and 2, a 5 adds 5 - 2 - 1 = 2 to lost and becomes last; a 4 that follows
          // counts as duplicated and leaves lost at 2.
          c.tally.lost += *n - c.tally.last - 1;
          c.tally.last = *n;
        }
        ++c.tally.received;
      } else {
        c.tally.failed = true;
      }
      read(c);
    });
  }
};

LiveClients::LiveClients(unsigned short port, std::size_t n) : impl_(std::make_unique<Impl>()) {
  const tcp::endpoint server(asio::ip::make_address("127.0.0.1"), port);
  for (std::size_t i = 0; i < n; ++i) {
    auto client = std::make_unique<Client>(impl_->io);
    client->ws.next_layer().connect(server);
    client->ws.handshake("127.0.0.1:" + std::to_string(port), "/api/ws");
    impl_->clients.push_back(std::move(client));
  }
  // Reads are queued before the thread starts, as run() returns at once when there is no work.
  for (auto& client : impl_->clients) impl_->read(*client);
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

LiveClients::~LiveClients() {
  // Closed on the clients' own thread, since a socket may not be used from two threads at once.
  // The pending reads then end with an error and queue no more, run() is left without work, and
  // join() returns.
  asio::post(impl_->io, [this] {
    for (auto& client : impl_->clients) {
      boost::system::error_code ignored;
      client->ws.next_layer().close(ignored);
    }
  });
  impl_->thread.join();
}

std::vector<ReadingTally> LiveClients::tallies() const {
  std::lock_guard lock(impl_->mu);
  std::vector<ReadingTally> all;
  for (const auto& client : impl_->clients) all.push_back(client->tally);
  return all;
}

long LiveClients::everyone_has() const {
  std::lock_guard lock(impl_->mu);
  // -1 stands for no client looked at yet; without clients the answer is 0.
  long least = -1;
  for (const auto& client : impl_->clients) {
    if (least < 0 || client->tally.last < least) least = client->tally.last;
  }
  return least < 0 ? 0 : least;
}

std::string numbered_reading(long n) {
  return "He " + std::to_string(n) + " % O2 21.0 % Ti 22.5 ~C 998.4 hPa 2024/05/01 12:34:56\n";
}

}  // namespace tankwright::test
