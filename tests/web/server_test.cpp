/*
 * Exercises the whole server over real loopback connections: routing and redirects, limits,
 * keep-alive, large answers, shutdown and a port already in use. Simple exchanges go through
 * request(), which parses the answer. Tests that need malformed input, several requests on one
 * connection or exact byte order use raw() or a socket of their own. The fixture starts a new
 * server for each test, so cancelling it in one does not affect the others.
 */
#include <algorithm>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include "assets/frontend.hpp"
#include "server_fixture.hpp"

namespace tankwright::web {
namespace {

namespace http = boost::beast::http;
using namespace std::chrono_literals;

// An absent field reads as an empty string, so "" in a table of expectations also stands for "no
// such header".
std::string field(const HttpResponse& res, http::field name) { return std::string(res[name]); }

TEST_F(ServerTest, RoutesAndCleansPaths) {
  // Repeated slashes and dot segments lead to a 301 that keeps the query, while an escaped slash,
  // as in /api%2Fversion, still reaches the route. In /a%20b/./c%3Fd the %3F must stay escaped in
  // the Location, or the rest of the path would turn into a query. A cleaned GET path gets a link
  // as its body, a POST gets none.
  const struct {
    std::string method;
    std::string target;
    int status;
    std::string location;
    std::string body;
  } cases[] = {
      {"GET", "/api/version", 200, "", "{\"version\":\"2.0.0\"}\n"},
      {"DELETE", "/api/version", 200, "", "{\"version\":\"2.0.0\"}\n"},
      {"GET", "/api%2Fversion", 200, "", "{\"version\":\"2.0.0\"}\n"},
      {"GET", "/api/xyz", 404, "", "404 page not found\n"},
      {"GET", "/api/ws/", 404, "", "404 page not found\n"},
      {"GET", "//api//version?x=1", 301, "/api/version?x=1", "<a href=\"/api/version?x=1\">Moved Permanently</a>.\n\n"},
      {"POST", "/api/./mod", 301, "/api/mod", ""},
      {"GET", "/a/../%2e%2e/index.html", 301, "/index.html", "<a href=\"/index.html\">Moved Permanently</a>.\n\n"},
      {"GET", "/index.html", 301, "/", ""},
      {"POST", "//", 301, "/", ""},
      {"POST", "/../", 301, "/", ""},
      {"POST", "/a%20b/./c%3Fd?q=1", 301, "/a%20b/c%3Fd?q=1", ""},
      {"GET", "/api/shutdown", 200, "", "{\"available\":false}\n"},
      {"PATCH", "/api/shutdown", 405, "", ""},
  };
  for (const auto& c : cases) {
    const auto res = request(c.method, c.target);
    EXPECT_EQ(res.result_int(), c.status) << c.method << " " << c.target;
    EXPECT_EQ(field(res, http::field::location), c.location) << c.target;
    EXPECT_EQ(res.body(), c.body) << c.target;
  }
  const auto page = request("GET", "/");
  EXPECT_EQ(page.result_int(), 200);
  EXPECT_EQ(field(page, http::field::content_type), "text/html; charset=utf-8");
  EXPECT_TRUE(page.body().starts_with("<!doctype html>")) << page.body().substr(0, 40);
  EXPECT_FALSE(field(page, http::field::date).empty());
}

TEST_F(ServerTest, HeadCarriesTheLengthWithoutTheBody) {
  const auto res = request("HEAD", "/api/version");
  EXPECT_EQ(res.result_int(), 200);
  // The 19 characters of {"version":"2.0.0"} and the newline.
  EXPECT_EQ(field(res, http::field::content_length), "20");
  EXPECT_TRUE(res.body().empty());
}

TEST_F(ServerTest, MalformedAndOversizedRequestsGetErrorsAndCloseTheConnection) {
  EXPECT_TRUE(raw("BLAH\r\n\r\n").starts_with("HTTP/1.1 400 Bad Request\r\n"));
  EXPECT_TRUE(raw("GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n").starts_with("HTTP/1.1 400 Bad Request\r\n"));
  // One byte above 1 MiB.
  const std::string big_body(1024 * 1024 + 1, 'x');
  EXPECT_TRUE(raw("POST /api/mod HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(big_body.size()) +
                  "\r\n\r\n" + big_body)
                  .starts_with("HTTP/1.1 413 "));
  const std::string big_header(2 * 1024 * 1024, 'a');
  EXPECT_TRUE(raw("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + big_header + "\r\n\r\n").starts_with("HTTP/1.1 431 "));
  // The server is unharmed.
  EXPECT_EQ(request("GET", "/api/version").result_int(), 200);
}

// Three requests go out in one write, so the server has to find where each ends: the body's 13
// bytes are exactly {"oxygen":32}. The last asks for the connection to be closed, which ends raw()
// before its time limit.
TEST_F(ServerTest, KeepAliveAndExpectContinue) {
  const auto answers = raw(
      "GET /api/version HTTP/1.1\r\nHost: x\r\n\r\n"
      "POST /api/mod HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 13\r\n\r\n{\"oxygen\":32}"
      "GET /api/version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(answers.find("HTTP/1.1 100 Continue\r\n"), std::string::npos) << answers;
  EXPECT_NE(answers.find("{\"mod\":33}\n"), std::string::npos) << answers;
  std::size_t versions = 0;
  for (auto at = answers.find("{\"version\":\"2.0.0\"}"); at != std::string::npos;
       at = answers.find("{\"version\":\"2.0.0\"}", at + 1)) {
    ++versions;
  }
  // One from the first request and one from the third; the second is answered with the mod.
  EXPECT_EQ(versions, 2u);
}

// Answers beyond what the socket takes at once (a client with a small window
// that does not read for a while, while megabytes of answers are due) arrive
// whole and in order, and the connection carries the next request after them.
TEST_F(ServerTest, AnswersTheSocketCannotTakeAtOnceArriveWhole) {
  const auto files = assets::Frontend();
  const auto largest = std::ranges::max_element(files, {}, [](const assets::File& f) { return f.data.size(); });
  // A large file keeps the number of requests small: at 100,001 bytes, 8388608 / 100001 + 1 gives
  // 84. The added one makes the bodies total more than 8 MiB, whatever the size.
  ASSERT_GT(largest->data.size(), 100'000u);
  // More than the kernel's largest send buffer (4 MiB by default).
  const std::size_t count = 8 * 1024 * 1024 / largest->data.size() + 1;
  boost::asio::ip::tcp::socket socket(client_io);
  socket.open(boost::asio::ip::tcp::v4());
  // Set before connecting, because the window offered to the server is negotiated then.
  socket.set_option(boost::asio::socket_base::receive_buffer_size(4096));
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  std::string requests;
  for (std::size_t i = 0; i < count; ++i) requests += "GET /" + std::string(largest->path) + " HTTP/1.1\r\nHost: x\r\n\r\n";
  requests += "GET /api/version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  boost::asio::write(socket, boost::asio::buffer(requests));
  // Nothing is read meanwhile, so the answers pile up on the server's side.
  std::this_thread::sleep_for(300ms);
  bool closed = false;
  // Without a done condition this reads until the server closes, as the last request asked it to.
  const std::string answers = receive(socket, 20s, {}, &closed);
  ASSERT_TRUE(closed) << answers.size() << " bytes";
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // 17 is the length of the status line with its line break. Each answer must start exactly
    // where the previous body ended, so a lost, repeated or swapped byte fails here or in the body
    // comparison.
    ASSERT_EQ(answers.compare(at, 17, "HTTP/1.1 200 OK\r\n"), 0) << "answer " << i;
    const auto body_at = answers.find("\r\n\r\n", at) + 4;
    ASSERT_NE(answers.substr(at, body_at - at).find("\r\nContent-Length: " + std::to_string(largest->data.size()) + "\r\n"),
              std::string::npos);
    ASSERT_EQ(answers.compare(body_at, largest->data.size(), largest->data), 0) << "answer " << i;
    at = body_at + largest->data.size();
  }
  const std::string last = answers.substr(at);
  EXPECT_TRUE(last.starts_with("HTTP/1.1 200 OK\r\n")) << last.substr(0, 200);
  EXPECT_TRUE(last.ends_with("\r\n\r\n{\"version\":\"2.0.0\"}\n")) << last;
}

// The idle connection never sends a request, so cancelling has to end it without waiting for one.
// The client must then see an orderly end of stream, and a new connection must fail.
TEST_F(ServerTest, CancellingStopsListeningAndClosesIdleConnections) {
  auto idle = connect();
  EXPECT_EQ(request("GET", "/api/version").result_int(), 200);
  ctx->cancel();
  ASSERT_EQ(served.wait_for(10s), std::future_status::ready);
  // get() leaves served invalid, which TearDown checks before it waits.
  EXPECT_TRUE(served.get());
  char byte;
  boost::system::error_code error;
  idle.read_some(boost::asio::buffer(&byte, 1), error);
  EXPECT_EQ(error, boost::asio::error::eof);
  boost::asio::ip::tcp::socket late(client_io);
  late.connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
  EXPECT_TRUE(error);
}

TEST_F(ServerTest, ASecondServerOnTheSamePortFails) {
  // Drops the first server's lines, so that the count below covers the second one alone.
  logs->clear();
  auto second_ctx = base::Context::background(io.get_executor());
  auto second = NewServer(*store, *printQueue);
  // Runs on the fixture's io thread; the future hands the result to the test's thread.
  auto result = boost::asio::co_spawn(io, second->ListenAndServe(second_ctx, "127.0.0.1:" + std::to_string(port)),
                                      boost::asio::use_future);
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  const auto failed = result.get();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "listen tcp 127.0.0.1:" + std::to_string(port) + ": bind: address already in use");
  const auto lines = logs->lines();
  // Both lines are logged although binding fails, so they don't prove that the server is
  // listening.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Web Server running on http://127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(lines[1], std::string(endpoint_list).substr(0, endpoint_list.size() - 1));

  auto third = NewServer(*store, *printQueue);
  auto bad_port = boost::asio::co_spawn(io, third->ListenAndServe(second_ctx, "0.0.0.0:abc"), boost::asio::use_future);
  ASSERT_EQ(bad_port.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(bad_port.get().error().message(), "listen tcp 0.0.0.0:abc: unknown port");
}

}  // namespace
}  // namespace tankwright::web
