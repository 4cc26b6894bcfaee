/*
 * Tracks the open HTTP connections, closes those that pass a deadline and makes room when there
 * are too many. A connection is counted by accepted(), joins the set through enter() and is
 * settled by leave(). In between its strand writes phase and time into the session's state word,
 * which sweep() and makeRoom() read from the server's strand. Those two only mark a session as
 * doomed and count it; the socket itself is closed by a task posted to the session's strand. One
 * mutex guards the set, the counts and the doomed marks.
 */
#include "web/connection_watch.hpp"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <tuple>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "base/logger.hpp"

namespace tankwright::web {

namespace asio = boost::asio;

namespace {

constexpr std::int64_t logInterval = 60'000;

// Nine tenths of the process's descriptor limit, leaving the rest for files and other sockets:
// 1024 gives 921. Without a known limit, room is made only when forced.
std::size_t defaultLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<std::size_t>::max();
  }
  return std::max<std::size_t>(1, static_cast<std::size_t>(limit.rlim_cur) * 9 / 10);
}

// "30s", "300ms", "1.5s", as durations are written in log lines.
std::string durationText(std::chrono::milliseconds duration) {
  const auto ms = duration.count();
  if (ms % 1000 == 0) return fmt::format("{}s", ms / 1000);
  if (ms < 1000) return fmt::format("{}ms", ms);
  return fmt::format("{:g}s", static_cast<double>(ms) / 1000);
}

}  // namespace

std::int64_t coarseNow() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  // Whole milliseconds, the rest cut off: 12 s and 345,678,901 ns give 12345.
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

ConnectionWatch::ConnectionWatch(Deadlines deadlines, std::size_t limit)
    : deadlines_(deadlines), limit_(limit != 0 ? limit : defaultLimit()) {}

// Counted apart from the set, so a connection between accept and enter() already weighs on the
// limit. Each call needs one leave(), even when enter() refuses the session.
void ConnectionWatch::accepted() {
  std::lock_guard lock(mu_);
  ++open_;
}

bool ConnectionWatch::enter(const std::shared_ptr<Session>& session) {
  // Stamped before the session becomes visible in the set: a state still at zero would read as
  // idle since time 0, and a sweep could close it at once.
  session->enter(Phase::idle, coarseNow());
  std::lock_guard lock(mu_);
  // Tested under the same lock as the insertion, so a session is either in the list stop() returns
  // or refused here.
  if (stopping_) return false;
  sessions_.insert(session);
  return true;
}

void ConnectionWatch::leave(const std::shared_ptr<Session>& session) {
  // A close task still waiting on the strand finds null and does nothing.
  session->socket = nullptr;
  std::lock_guard lock(mu_);
  sessions_.erase(session);
  --open_;
  // A doomed session was in both counts, so it leaves both; otherwise open_ - closing_ would
  // drift.
  if (session->doomed) --closing_;
  session->doomed = false;
}

std::vector<std::shared_ptr<Session>> ConnectionWatch::stop() {
  std::lock_guard lock(mu_);
  stopping_ = true;
  return {sessions_.begin(), sessions_.end()};
}

bool ConnectionWatch::stopping() const {
  std::lock_guard lock(mu_);
  return stopping_;
}

void ConnectionWatch::close(const std::shared_ptr<Session>& session, std::optional<std::uint64_t> expected) {
  asio::post(session->strand, [self = shared_from_this(), session, expected] {
    if (session->socket == nullptr) return;  // gone already; leave() settled the count
    // The state word holds phase and start time together, so a session that has returned to the
    // same phase with a newer time is spared too.
    if (expected && session->state.load(std::memory_order_relaxed) != *expected) {
      // It moved on (its request came in) after the sweep looked.
      std::lock_guard lock(self->mu_);
      // Takes the mark back, so that later sweeps look at this session again.
      if (session->doomed) --self->closing_;
      session->doomed = false;
      return;
    }
    boost::system::error_code ignored;
    // The session stays doomed and counted in closing_ until its leave().
    session->socket->close(ignored);
  });
}

void ConnectionWatch::sweep() {
  const auto now = coarseNow();
  const auto idle = deadlines_.idle.count();
  const auto header = deadlines_.header.count();
  const auto body = deadlines_.body.count();
  std::vector<std::pair<std::shared_ptr<Session>, std::uint64_t>> overdue;
  std::size_t slow = 0;
  {
    std::lock_guard lock(mu_);
    for (const auto& session : sessions_) {
      // Marking it again would count it twice in closing_.
      if (session->doomed) continue;
      const auto state = session->state.load(std::memory_order_relaxed);
      const auto age = now - Session::sinceOf(state);
      bool late = false;
      switch (Session::phaseOf(state)) {
        case Phase::idle: late = age >= idle; break;
        case Phase::header: late = age >= header; slow += late; break;
        case Phase::body: late = age >= body; slow += late; break;
        case Phase::busy: break;  // no deadline for the handler or the answer
      }
      if (!late) continue;
      session->doomed = true;
      ++closing_;
      // The state that was judged goes along, for the session may move on before the close runs.
      overdue.emplace_back(session, state);
    }
  }
  for (const auto& [session, state] : overdue) close(session, state);

  // A late body counts as a slow connection too: one line per minute for
  // every client that cannot finish its request.
  slowPending_ += slow;
  // The count gathers over sweeps until the minute is up, so the line covers all slow connections
  // since the last one.
  if (slowPending_ != 0 && now - slowLogged_ >= logInterval) {
    base::log("closing {} slow connections (header not complete after {})", slowPending_,
              durationText(deadlines_.header));
    slowPending_ = 0;
    slowLogged_ = now;
  }
}

void ConnectionWatch::makeRoom(bool forced) {
  std::vector<std::shared_ptr<Session>> victims;
  std::size_t open = 0;
  {
    std::lock_guard lock(mu_);
    open = open_ - closing_;
    if (!forced && open < limit_) return;
    // Aims at one below the limit: with a limit of 921, 921 open ones give 1 to close and 925 give
    // 5.
    std::size_t excess = open >= limit_ ? open - limit_ + 1 : 0;
    if (forced) excess = std::max<std::size_t>(excess, 1);
    // Idle keep-alive ones first, the longest idle first; then the rest,
    // oldest first. A connection that has not sent a request yet is not a
    // keep-alive one: it may be the very one that room is made for.
    using Key = std::tuple<bool, std::int64_t>;
    std::vector<std::pair<Key, std::shared_ptr<Session>>> candidates;
    candidates.reserve(sessions_.size());
    for (const auto& session : sessions_) {
      if (session->doomed) continue;
      const auto state = session->state.load(std::memory_order_relaxed);
      const bool keptAlive = Session::phaseOf(state) == Phase::idle && session->served.load(std::memory_order_relaxed);
      // false sorts before true, so a kept-alive session idle since 500 goes before one whose body
      // began at 100.
      candidates.emplace_back(Key{!keptAlive, Session::sinceOf(state)}, session);
    }
    const auto count = std::min(excess, candidates.size());
    // Only the first count entries need their order; the others stay as they fall.
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count), candidates.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < count; ++i) {
      candidates[i].second->doomed = true;
      victims.push_back(std::move(candidates[i].second));
    }
    closing_ += count;
  }
  if (victims.empty()) return;
  // No expected state: room is needed even if the session has received a request meanwhile.
  for (const auto& session : victims) close(session, std::nullopt);
  const auto now = coarseNow();
  if (now - pressureLogged_ >= logInterval) {
    base::log("too many open connections ({}), closing the oldest idle ones", open);
    pressureLogged_ = now;
  }
}

}  // namespace tankwright::web
