// Deadlines of HTTP connections and the room made for new ones under
// pressure, through the server on loopback with the limits shortened.

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "server_fixture.hpp"
#include "support/eventually.hpp"

namespace tankwright::web {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tcp = boost::asio::ip::tcp;

constexpr auto headerDeadline = 400ms;
constexpr auto bodyDeadline = 800ms;
constexpr auto idleDeadline = 3000ms;

void send(tcp::socket& socket, std::string_view bytes) {
  ASSERT_EQ(::send(socket.native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

// How a connection ended: what the server sent and how long after since it
// closed; closed stays false when it is still open after 10 s.
struct Ending {
  bool closed = false;
  std::chrono::milliseconds after{};
  std::string received;
};

// Reads until the server closes, meanwhile sending trickle a byte every
// 100 ms.
Ending read_to_end(tcp::socket& socket, Clock::time_point since, std::string_view trickle = {}) {
  Ending ending;
  auto next_byte = Clock::now() + 100ms;
  char chunk[4096];
  while (Clock::now() - since < 10s) {
    if (!trickle.empty() && Clock::now() >= next_byte) {
      ::send(socket.native_handle(), trickle.data(), 1, MSG_NOSIGNAL);
      trickle.remove_prefix(1);
      next_byte += 100ms;
    }
    pollfd readable{socket.native_handle(), POLLIN, 0};
    if (::poll(&readable, 1, 10) <= 0) continue;
    const auto n = ::recv(socket.native_handle(), chunk, sizeof chunk, 0);
    if (n <= 0) {
      ending.closed = true;
      ending.after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
      break;
    }
    ending.received.append(chunk, static_cast<std::size_t>(n));
  }
  return ending;
}

// True once the server has closed the connection (nothing is ever sent on
// the connections this asks about).
bool closed(tcp::socket& socket) {
  pollfd readable{socket.native_handle(), POLLIN, 0};
  if (::poll(&readable, 1, 0) <= 0) return false;
  char byte;
  return ::recv(socket.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

std::string answer_of(tcp::socket& socket) {
  return receive(socket, 10s, [](std::string_view received) {
    return received.find("{\"version\":") != std::string::npos;
  });
}

const std::string halfHeader = "GET /api/version HTTP/1.1\r\nHost: x\r\n";
const std::string version = "GET /api/version HTTP/1.1\r\nHost: x\r\n\r\n";

class ConnectionDeadlineTest : public ServerTest {
 protected:
  ServerOptions options() const override {
    ServerOptions o;
    o.deadlines.header = headerDeadline;
    o.deadlines.body = bodyDeadline;
    o.deadlines.idle = idleDeadline;
    o.deadlines.sweep = 20ms;
    o.websocket.ping_interval = 100ms;
    o.websocket.read_deadline = 600ms;
    return o;
  }
};

TEST_F(ConnectionDeadlineTest, UnfinishedRequestsAreClosedAfterTheirDeadlineWithoutAnAnswer) {
  struct Case {
    std::string name;
    std::string sent;     // at once
    std::string trickle;  // then a byte every 100 ms
    std::chrono::milliseconds deadline;
    std::string answer;  // what the server sends before it closes
  };
  const std::string post = "POST /api/mod HTTP/1.1\r\nHost: x\r\nContent-Length: 13\r\n";
  const std::vector<Case> cases = {
      {"half a header", halfHeader, "", headerDeadline, ""},
      {"a header trickled in", "G", "ET /api/version HTTP/1.1\r\nHost: x\r\nX-Slow: 1234567890\r\n", headerDeadline, ""},
      {"a header and half a body", post + "\r\n{\"oxy", "", bodyDeadline, ""},
      {"a body trickled in", post + "\r\n{", "\"oxygen\":32}", bodyDeadline, ""},
      {"half a body after 100 Continue", post + "Expect: 100-continue\r\n\r\n{\"oxy", "", bodyDeadline,
       "HTTP/1.1 100 Continue\r\n\r\n"},
  };
  for (const auto& c : cases) {
    auto socket = connect();
    send(socket, c.sent);
    const auto ending = read_to_end(socket, Clock::now(), c.trickle);
    EXPECT_TRUE(ending.closed) << c.name;
    EXPECT_EQ(ending.received, c.answer) << c.name;
    // The deadline, not the idle one; the clock the server reads ticks in a
    // few milliseconds.
    EXPECT_GE(ending.after, c.deadline - 20ms) << c.name;
    EXPECT_LT(ending.after, idleDeadline) << c.name;
  }
  // The server is unharmed.
  EXPECT_EQ(request("GET", "/api/version").result_int(), 200);
}

TEST_F(ConnectionDeadlineTest, IdleKeepAliveConnectionsCloseAfterTheIdleDeadline) {
  auto socket = connect();
  send(socket, version);
  EXPECT_NE(answer_of(socket).find("HTTP/1.1 200 OK"), std::string::npos);
  // Waiting for a request is no slow request: longer than the header
  // deadline, and the next request is still answered.
  std::this_thread::sleep_for(headerDeadline * 2);
  send(socket, version);
  EXPECT_NE(answer_of(socket).find("HTTP/1.1 200 OK"), std::string::npos);
  const auto ending = read_to_end(socket, Clock::now());
  EXPECT_TRUE(ending.closed);
  EXPECT_EQ(ending.received, "");
  EXPECT_GE(ending.after, idleDeadline - 20ms);
}

TEST_F(ConnectionDeadlineTest, SlowConnectionsAreLoggedAtMostOncePerMinute) {
  logs->clear();
  std::vector<tcp::socket> slow;
  for (int i = 0; i < 3; ++i) {
    slow.push_back(connect());
    send(slow.back(), halfHeader);
  }
  EXPECT_TRUE(test::eventually([&] { return std::ranges::all_of(slow, closed); }));
  auto late = connect();
  send(late, halfHeader);
  EXPECT_TRUE(test::eventually([&] { return closed(late); }));
  const std::regex line(R"(closing [1-3] slow connections \(header not complete after 400ms\))");
  const auto lines = logs->lines();
  EXPECT_EQ(std::ranges::count_if(lines, [&](const std::string& l) { return std::regex_match(l, line); }), 1)
      << ::testing::PrintToString(lines);
  EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
}

TEST_F(ConnectionDeadlineTest, LiveConnectionsKeepOnlyTheirHeartbeat) {
  // Silent but answering pings, for longer than every HTTP deadline.
  auto live = websocket();
  bool timed_out = false;
  EXPECT_EQ(read_message(*live, idleDeadline + 1000ms, &timed_out), std::nullopt);
  EXPECT_TRUE(timed_out) << "a live connection was closed by an HTTP deadline";
}

class ConnectionPressureTest : public ServerTest {
 protected:
  static constexpr std::size_t limit = 8;
  ServerOptions options() const override {
    ServerOptions o;
    o.connection_limit = limit;
    return o;
  }

  // Each a little younger than the one before: the server's clock ticks in
  // a few milliseconds, and requests begun within one tick are equally old.
  tcp::socket half_header() {
    auto socket = connect();
    send(socket, halfHeader);
    std::this_thread::sleep_for(20ms);
    return socket;
  }
  // Until the server has read what the newest connections sent.
  static void settle() { std::this_thread::sleep_for(200ms); }
};

TEST_F(ConnectionPressureTest, TheLongestIdleThenTheOldestUnfinishedMakeRoom) {
  logs->clear();
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(connect());
    send(idle.back(), version);
    ASSERT_NE(answer_of(idle.back()).find("HTTP/1.1 200 OK"), std::string::npos);
  }
  std::vector<tcp::socket> unfinished;
  for (int i = 0; i < 6; ++i) unfinished.push_back(half_header());
  settle();
  // Room is made as the unfinished ones and fresh come in: every idle
  // one goes, no request does.
  auto fresh = connect();
  send(fresh, version);
  EXPECT_NE(answer_of(fresh).find("HTTP/1.1 200 OK"), std::string::npos);
  EXPECT_TRUE(test::eventually([&] { return std::ranges::all_of(idle, closed); }));
  settle();
  EXPECT_TRUE(std::ranges::none_of(unfinished, closed));

  // Seven open (six requests, fresh idle): the next two take the idle one's
  // place, then the oldest request's.
  unfinished.push_back(half_header());
  settle();
  EXPECT_TRUE(test::eventually([&] { return closed(fresh); }));
  unfinished.push_back(half_header());
  EXPECT_TRUE(test::eventually([&] { return closed(unfinished.front()); }));
  settle();
  EXPECT_TRUE(std::none_of(unfinished.begin() + 1, unfinished.end(), closed));

  EXPECT_EQ(logs->lines(), std::vector<std::string>{"too many open connections (8), closing the oldest idle ones"});
}

TEST_F(ConnectionPressureTest, ANewConnectionIsNotTheIdleOneThatMakesRoom) {
  std::vector<tcp::socket> unfinished;
  for (std::size_t i = 0; i + 1 < limit; ++i) unfinished.push_back(half_header());
  settle();
  // It has sent nothing yet when it takes the last place: the oldest
  // unfinished request makes room, and it is answered.
  auto fresh = connect();
  EXPECT_TRUE(test::eventually([&] { return closed(unfinished.front()); }));
  send(fresh, version);
  EXPECT_NE(answer_of(fresh).find("HTTP/1.1 200 OK"), std::string::npos);
}

}  // namespace
}  // namespace tankwright::web
