/*
 * Runs a real server on one background thread while the test's thread acts as a blocking client.
 * SetUp opens the database, starts listening and waits for the port, which the client helpers then
 * connect to. Websocket reads are asynchronous on client_io, a separate context run by the calling
 * thread, so that a timer can end them. TearDown cancels the server, waits for it to finish and
 * then joins the thread.
 */
#include "server_fixture.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace tankwright::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using namespace std::chrono_literals;

namespace {

}  // namespace

// A derived fixture can override this, but SetUp replaces on_listening in whatever it returns.
ServerOptions ServerTest::options() const { return {}; }

void ServerTest::SetUp() {
  logs = std::make_unique<test::LogCapture>();
  auto opened = storage::NewWithPath(dir.path().string(), io.get_executor());
  ASSERT_TRUE(opened) << opened.error().message();
  store = std::move(*opened);
  ctx = base::Context::background(io.get_executor());
  // The callback holds this local by reference, so SetUp waits for the port below before it
  // returns.
  std::promise<unsigned short> listening;
  auto opts = options();
  opts.on_listening = [&listening](unsigned short p) { listening.set_value(p); };
  printQueue = std::make_unique<printing::Queue>([this](const printing::PrintPayload&) {
    ++printJobs;
    return base::Result<std::string>{};
  });
  server = NewServer(*store, *printQueue, opts);
  std::promise<base::Result<>> result;
  served = result.get_future();
  // Port 0 lets the system pick a free port, which on_listening reports. The promise moves into
  // the completion handler, so served becomes ready when ListenAndServe ends, whether at once or
  // after a cancel.
  asio::co_spawn(io, server->ListenAndServe(ctx, "127.0.0.1:0"),
                 [result = std::move(result)](std::exception_ptr, base::Result<> r) mutable {
                   result.set_value(std::move(r));
                 });
  // Started after co_spawn: run() returns at once when the context has no work.
  threads.emplace_back([this] { io.run(); });
  auto port_future = listening.get_future();
  ASSERT_EQ(port_future.wait_for(10s), std::future_status::ready);
  port = port_future.get();
}

// The order matters: the server needs the running io thread to wind down, so io is stopped after
// the wait. served is no longer valid when a test has already taken its result with get().
void ServerTest::TearDown() {
  ctx->cancel();
  if (served.valid()) {
    EXPECT_EQ(served.wait_for(10s), std::future_status::ready);
  }
  io.stop();
  for (auto& t : threads) t.join();
}

asio::ip::tcp::socket ServerTest::connect() {
  asio::ip::tcp::socket socket(client_io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  return socket;
}

HttpResponse ServerTest::request(const std::string& method, const std::string& target, const std::string& body,
                                 const std::vector<std::pair<std::string, std::string>>& headers) {
  auto socket = connect();
  http::request<http::string_body> req(http::string_to_verb(method), target, 11);
  // A method Beast has no verb for, such as "get", is sent in its own spelling.
  if (req.method() == http::verb::unknown) req.method_string(method);
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  for (const auto& [name, value] : headers) req.set(name, value);
  req.body() = body;
  req.prepare_payload();
  http::write(socket, req);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // A HEAD answer names a length but carries no body; without skip the read would wait for bytes
  // that never come.
  parser.skip(method == "HEAD");
  parser.body_limit(16 << 20);
  http::read(socket, buffer, parser);
  return parser.release();
}

// Polls in steps of at most 50 ms, so done and the deadline are checked again even while nothing
// arrives. A recv error counts as closed, just like the end of the stream.
std::string receive(asio::ip::tcp::socket& socket, std::chrono::milliseconds limit,
                    const std::function<bool(std::string_view)>& done, bool* closed) {
  std::string out;
  char chunk[4096];
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline && !(done && done(out))) {
    pollfd readable{socket.native_handle(), POLLIN, 0};
    if (::poll(&readable, 1, 50) <= 0) continue;
    const auto n = ::recv(socket.native_handle(), chunk, sizeof chunk, 0);
    if (n <= 0) {
      if (closed) *closed = true;
      break;
    }
    out.append(chunk, static_cast<std::size_t>(n));
  }
  return out;
}

std::string ServerTest::raw(const std::string& bytes) {
  auto socket = connect();
  boost::system::error_code error;
  // The write error is dropped because the server may answer and close before it has taken all the
  // bytes; what it sent still counts.
  asio::write(socket, asio::buffer(bytes), error);
  return receive(socket, 2s);
}

std::optional<std::string> ServerTest::read_message(WsClient& ws, std::chrono::milliseconds limit, bool* timed_out) {
  beast::flat_buffer buffer;
  std::optional<boost::system::error_code> result;
  bool expired = false;
  ws.async_read(buffer, [&](boost::system::error_code error, std::size_t) { result = error; });
  asio::steady_timer timer(client_io, limit);
  timer.async_wait([&](boost::system::error_code) {
    // Pings keep a read busy, so only closing the socket ends it for sure.
    if (result) return;
    expired = true;
    boost::system::error_code ignored;
    ws.next_layer().close(ignored);
  });
  // A context that has run out of work stays stopped until restarted, and run_one() would then
  // return at once without running the new read.
  client_io.restart();
  while (!result) client_io.run_one();
  // Both handlers refer to locals of this function, so the cancelled timer's handler must have run
  // before returning.
  timer.cancel();
  client_io.run();
  if (timed_out != nullptr) *timed_out = expired;
  if (*result) return std::nullopt;
  return beast::buffers_to_string(buffer.data());
}

std::optional<std::string> ServerTest::read_while(WsClient& ws, const std::function<void()>& poke) {
  beast::flat_buffer buffer;
  std::optional<boost::system::error_code> result;
  ws.async_read(buffer, [&](boost::system::error_code error, std::size_t) { result = error; });
  asio::steady_timer timer(client_io);
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  // Pokes once right away and then arms the timer for the next round, until the read has finished.
  // After 10 s it closes the socket instead, which makes the read end with an error and so ends
  // the loop below.
  std::function<void()> tick = [&] {
    if (result) return;
    if (std::chrono::steady_clock::now() > give_up) {
      boost::system::error_code ignored;
      ws.next_layer().close(ignored);
      return;
    }
    poke();
    timer.expires_after(50ms);
    timer.async_wait([&](boost::system::error_code error) {
      if (!error) tick();
    });
  };
  tick();
  client_io.restart();
  while (!result) client_io.run_one();
  timer.cancel();
  client_io.run();
  if (*result) return std::nullopt;
  return beast::buffers_to_string(buffer.data());
}

std::unique_ptr<WsClient> ServerTest::websocket(const std::vector<std::pair<std::string, std::string>>& headers) {
  auto client = std::make_unique<WsClient>(connect());
  // Adds the headers to the upgrade request, so it has to be set before the handshake.
  client->set_option(beast::websocket::stream_base::decorator([headers](beast::websocket::request_type& req) {
    for (const auto& [name, value] : headers) req.set(name, value);
  }));
  client->handshake("127.0.0.1:" + std::to_string(port), "/api/ws");
  return client;
}

}  // namespace tankwright::web
