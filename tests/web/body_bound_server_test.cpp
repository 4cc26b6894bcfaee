#include <deque>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <fmt/format.h>

#include "record_api_fixture.hpp"

namespace tankwright::web {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

constexpr std::size_t mebibyte = 1 << 20;

// A client that has sent all of a one-mebibyte fill but its last byte, and
// reads its answer as it comes.
struct HeldBody {
  asio::ip::tcp::socket socket;
  bool chunked;
  boost::beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  bool answered = false;
};

// The bodies of all requests in flight hold at most five mebibytes here.
class BodyBoundTest : public RecordApiTest {
 protected:
  ServerOptions options() const override {
    ServerOptions o;
    o.body_bound = 5 * mebibyte;
    return o;
  }

  // A fill's JSON padded with blanks to one mebibyte, the most a save may send.
  static std::string paddedFill() {
    auto body = boost::json::serialize(fill());
    body.resize(mebibyte, ' ');
    return body;
  }

  // Sends all of the body but its last byte, with its length announced or in
  // chunks of 64 KiB, and starts reading the answer.
  HeldBody& hold(std::deque<HeldBody>& bodies, bool chunked) {
    auto& held = bodies.emplace_back(connect(), chunked);
    const std::string body = paddedFill();
    std::string bytes = "POST /api/measurements HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    if (chunked) {
      bytes += "Transfer-Encoding: chunked\r\n\r\n";
      for (std::size_t at = 0; at < body.size(); at += 65536) {
        const auto piece = std::string_view(body).substr(at, std::min<std::size_t>(65536, body.size() - 1 - at));
        bytes += fmt::format("{:x}\r\n{}\r\n", piece.size(), piece);
      }
    } else {
      bytes += fmt::format("Content-Length: {}\r\n\r\n{}", body.size(), std::string_view(body).substr(0, body.size() - 1));
    }
    boost::system::error_code error;
    asio::write(held.socket, asio::buffer(bytes), error);
    EXPECT_FALSE(error) << error.message();
    http::async_read(held.socket, held.buffer, held.parser,
                     [&held](boost::system::error_code, std::size_t) { held.answered = true; });
    return held;
  }

  // Sends the last byte.
  static void finish(HeldBody& held) {
    asio::write(held.socket, asio::buffer(held.chunked ? std::string_view("1\r\n \r\n0\r\n\r\n") : " "));
  }

  // Runs the clients until count of bodies are answered (30 s at most).
  void awaitAnswers(const std::deque<HeldBody>& bodies, std::size_t count) {
    const auto answered = [&] { return std::ranges::count(bodies, true, &HeldBody::answered); };
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    client_io.restart();
    while (static_cast<std::size_t>(answered()) < count && std::chrono::steady_clock::now() < give_up) {
      client_io.run_one_for(100ms);
    }
    ASSERT_EQ(static_cast<std::size_t>(answered()), count);
  }

  int fillsSaved() {
    return boost::json::parse(request("GET", "/api/measurements").body()).at("total").to_number<int>();
  }
};

TEST_F(BodyBoundTest, BodiesBeyondTheBoundAreRefusedAndStoreNothingWhileThePageAnswers) {
  // Twenty bodies of almost a mebibyte each, held open, half of them in
  // chunks: five fit, and whichever read passes the bound refuses its own
  // request, so exactly fifteen are refused, while they are still sending.
  std::deque<HeldBody> bodies;
  for (int i = 0; i < 20; ++i) hold(bodies, i % 2 == 1);
  awaitAnswers(bodies, 15);
  for (const auto& held : bodies) {
    if (!held.answered) continue;
    const auto& res = held.parser.get();
    EXPECT_EQ(res.result_int(), 503);
    EXPECT_EQ(res[http::field::retry_after], "1");
    EXPECT_EQ(res[http::field::content_type], "application/json");
    EXPECT_EQ(res.body(), errorBody("server busy, try again"));
    EXPECT_FALSE(res.keep_alive());
  }

  // Requests without a body go on meanwhile.
  const auto page = request("GET", "/");
  EXPECT_EQ(page.result_int(), 200);
  EXPECT_EQ(page[http::field::content_type], "text/html; charset=utf-8");
  EXPECT_EQ(request("GET", "/api/version").result_int(), 200);

  // The five that fit are saved once their last byte comes; the refused
  // ones saved nothing.
  std::vector<bool> refused;
  for (auto& held : bodies) {
    refused.push_back(held.answered);
    if (!held.answered) finish(held);
  }
  awaitAnswers(bodies, 20);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (!refused[i]) {
      EXPECT_EQ(bodies[i].parser.get().result_int(), 201) << bodies[i].parser.get().body();
    }
  }
  EXPECT_EQ(fillsSaved(), 5);

  // All of them ended: a body is taken again.
  EXPECT_EQ(request("POST", "/api/measurements", paddedFill()).result_int(), 201);
  EXPECT_EQ(fillsSaved(), 6);
}

TEST_F(BodyBoundTest, ABodyLeftUnfinishedGivesItsPartBackWhenItsClientGoesAway) {
  // Five bodies fill the bound; their clients stop sending and end their
  // side, and the server closes each connection in turn.
  std::deque<HeldBody> bodies;
  for (int i = 0; i < 5; ++i) {
    auto& held = hold(bodies, i % 2 == 1);
    held.socket.shutdown(asio::ip::tcp::socket::shutdown_send);
  }
  awaitAnswers(bodies, 5);
  for (const auto& held : bodies) EXPECT_FALSE(held.parser.is_header_done());

  // Had the server kept their parts, not one more body would fit; five
  // fit again.
  for (int i = 0; i < 5; ++i) hold(bodies, i % 2 == 0);
  for (std::size_t i = 5; i < 10; ++i) finish(bodies[i]);
  awaitAnswers(bodies, 10);
  for (std::size_t i = 5; i < 10; ++i) {
    EXPECT_EQ(bodies[i].parser.get().result_int(), 201) << bodies[i].parser.get().body();
  }
  EXPECT_EQ(fillsSaved(), 5);
}

}  // namespace
}  // namespace tankwright::web
