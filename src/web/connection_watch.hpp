#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "web/server.hpp"

namespace tankwright::web {

// Milliseconds of the coarse monotonic clock: read in a few nanoseconds,
// ticks of a few milliseconds, plenty for deadlines of seconds.
std::int64_t coarseNow() noexcept;

// What an HTTP connection is doing.
enum class Phase : std::uint8_t {
  idle,    // waiting for a request, nothing of it received
  header,  // part of a header received
  body,    // header complete, body on its way
  busy,    // request complete: handled, answer being written
};

// One HTTP connection as the watch sees it. strand, socket and stopping
// belong to the connection's strand; the phase and the moment it began are
// one word, written there and read by the sweep, so the sweep never pairs a
// new phase with an old time.
struct Session {
  boost::asio::any_io_executor strand;
  boost::asio::ip::tcp::socket* socket = nullptr;  // null once the connection is gone
  bool stopping = false;
  std::atomic<std::uint64_t> state{0};
  // Has answered a request: only then is an idle connection a keep-alive
  // one that may make room first.
  std::atomic<bool> served{false};
  bool doomed = false;  // a close is on its way; guarded by the watch's mutex

  static constexpr std::uint64_t pack(Phase phase, std::int64_t since) noexcept {
    return (static_cast<std::uint64_t>(phase) << 62) | (static_cast<std::uint64_t>(since) & ((1ull << 62) - 1));
  }
  static constexpr Phase phaseOf(std::uint64_t state) noexcept { return static_cast<Phase>(state >> 62); }
  static constexpr std::int64_t sinceOf(std::uint64_t state) noexcept {
    return static_cast<std::int64_t>(state & ((1ull << 62) - 1));
  }

  void enter(Phase phase, std::int64_t since) noexcept { state.store(pack(phase, since), std::memory_order_relaxed); }
  Phase phase() const noexcept { return phaseOf(state.load(std::memory_order_relaxed)); }
};

// The set of open HTTP connections with their deadlines and the room for
// new ones. Checking costs the connections nothing but a clock read and a
// store per step of a request: one sweep per server looks at them all.
class ConnectionWatch : public std::enable_shared_from_this<ConnectionWatch> {
 public:
  ConnectionWatch(Deadlines deadlines, std::size_t limit);

  // The open-connection count at which room is made.
  std::size_t limit() const noexcept { return limit_; }

  // Counts a connection just accepted, before its session enters.
  void accepted();
  // False once the server stops; the session must leave all the same.
  bool enter(const std::shared_ptr<Session>& session);
  // On the session's strand: the connection is gone or is a live one now.
  void leave(const std::shared_ptr<Session>& session);

  // Admits no more sessions; the ones open.
  std::vector<std::shared_ptr<Session>> stop();
  bool stopping() const;

  // Closes the connections past a deadline. On the server's strand.
  void sweep();
  // Closes the longest-idle, then the oldest unfinished connections while
  // the open ones reach the limit; at least one when forced (accepting ran
  // out of descriptors). On the server's strand.
  void makeRoom(bool forced);

 private:
  // Closes on the session's strand; with expected set, only if the session
  // is still in that state.
  void close(const std::shared_ptr<Session>& session, std::optional<std::uint64_t> expected);

  Deadlines deadlines_;
  std::size_t limit_;

  mutable std::mutex mu_;  // guards what follows and Session::doomed
  std::set<std::shared_ptr<Session>> sessions_;
  std::size_t open_ = 0;     // accepted and not yet left
  std::size_t closing_ = 0;  // of those, doomed
  bool stopping_ = false;

  // On the server's strand: log lines at most once a minute per cause.
  std::int64_t slowLogged_ = std::numeric_limits<std::int64_t>::min() / 2;
  std::size_t slowPending_ = 0;
  std::int64_t pressureLogged_ = std::numeric_limits<std::int64_t>::min() / 2;
};

}  // namespace tankwright::web
