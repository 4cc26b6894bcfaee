/*
 * Runs the live channel at /api/ws against a real server on a local port. The tests open
 * connections, either with a WebSocket client or as raw bytes on a socket, publish readings,
 * database changes and print jobs through the store, the queue and the server, and compare what
 * arrives. A client may not yet be in the server's list when its handshake ends, so many tests
 * repeat a reading until one arrives before they count on single messages. Disconnects and
 * refusals are checked in the captured log.
 */
#include <algorithm>
#include <atomic>
#include <thread>

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "server_fixture.hpp"
#include "storage/measurement.hpp"
#include "support/eventually.hpp"
#include "websocket/client_frames.hpp"
#include "support/entries.hpp"

namespace tankwright::web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using namespace std::chrono_literals;

// Everything but helium is fixed, so the tests use the helium value to tell one reading from
// another.
storage::LatestSample reading(float helium) {
  storage::LatestSample s;
  s.Timestamp = std::chrono::sys_seconds(std::chrono::seconds(1714566896));
  s.Helium = helium;
  s.Oxygen = 21.0f;
  s.Temperature = 22.5f;
  s.Pressure = 998.4f;
  return s;
}

// Blocks until a whole message has arrived or the connection fails; there is no time limit here.
// Callers must look at error before they use the text.
std::string read_text(WsClient& ws, boost::system::error_code& error) {
  beast::flat_buffer buffer;
  ws.read(buffer, error);
  return beast::buffers_to_string(buffer.data());
}

TEST_F(ServerTest, UpgradeRefusals) {
  // The count at the end takes in the whole log, so lines from the fixture's start must not be in
  // it.
  logs->clear();
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::vector<std::pair<std::string, std::string>> handshake = {
      {"Connection", "Upgrade"}, {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"},
      {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
  // The full handshake plus extra headers; the copy leaves the shared list as it is.
  auto with = [&](std::vector<std::pair<std::string, std::string>> extra) {
    auto headers = handshake;
    headers.insert(headers.end(), extra.begin(), extra.end());
    return headers;
  };
  // An Origin must match the host and port the request was sent to, with the scheme in either
  // case. A request without one is let in, as the last case shows.
  const struct {
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
  } cases[] = {
      {"GET", {}, 400},
      {"POST", handshake, 405},
      {"GET", with({{"Origin", "http://evil.example"}}), 403},
      {"GET", with({{"Origin", "http://127.0.0.1:1"}}), 403},
      {"GET", with({{"Origin", "null"}}), 403},
      {"GET", with({{"Origin", "http://127.0.0.1:" + std::to_string(port)}}), 101},
      {"GET", with({{"Origin", "HTTP://127.0.0.1:" + std::to_string(port)}}), 101},
      {"GET", handshake, 101},
  };
  int refusals = 0;
  for (const auto& c : cases) {
    auto socket = connect();
    http::request<http::empty_body> req(http::string_to_verb(c.method), "/api/ws", 11);
    req.set(http::field::host, host);
    for (const auto& [name, value] : c.headers) req.set(name, value);
    http::write(socket, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A 101 answer has no body, and the parser must know that before it reads the header. The
    // other answers are read to their end below.
    parser.skip(c.status == 101);
    http::read_header(socket, buffer, parser);
    EXPECT_EQ(parser.get().result_int(), c.status) << c.method;
    if (c.status != 101) {
      ++refusals;
      http::read(socket, buffer, parser);
      // The body is the status's standard reason and a line break, so a 403 reads "Forbidden".
      EXPECT_EQ(parser.get().body(), std::string(http::obsolete_reason(parser.get().result())) + "\n");
    }
  }
  int logged = 0;
  for (const auto& line : logs->lines()) logged += line.starts_with("WebSocket upgrade failed: ") ? 1 : 0;
  EXPECT_EQ(logged, refusals);
}

TEST_F(ServerTest, EventsInTheirWireFormAndNothingAtConnect) {
  auto ws = websocket();
  bool timed_out = false;
  // The flag tells a quiet connection from a closed one, since both give no message.
  EXPECT_EQ(read_message(*ws, 300ms, &timed_out), std::nullopt);  // no message at connect
  EXPECT_TRUE(timed_out);
  boost::system::error_code error;

  auto ws2 = websocket();
  const std::string sample =
      "{\"event\":\"sample_data\",\"data\":{\"timestamp\":1714566896,\"oxygen\":21,\"helium\":35.2,"
      "\"temperature\":22.5,\"pressure\":998.4}}\n";
  // The reading is published again until a message arrives, so it does not matter when the server
  // adds the client. The numbers appear in their short form: 21.0f as 21 and 35.2f as 35.2.
  EXPECT_EQ(read_while(*ws2, [&] { store->SetLatestSample(reading(35.2f)); }), sample);
  EXPECT_TRUE(ws2->got_text());

  storage::Measurement m;
  m.Timestamp = 1;
  m.Blender = "Ann";
  ASSERT_TRUE(test::addEntry(*store, m));
  // The entry alone is not what the test waits for; this call announces it. The message carries no
  // data, so clients learn just that something changed.
  store->NotifyMeasurementUpdate();
  // Copies of the reading published while waiting may come first.
  auto next = read_message(*ws2, 10s);
  while (next == sample) next = read_message(*ws2, 10s);
  EXPECT_EQ(next, "{\"event\":\"db_updated\"}\n");

  // Text from the client changes nothing.
  ws2->write(boost::asio::buffer(std::string("hello")));
  // Once is enough now, because the client has already received messages and is in the list.
  store->SetLatestSample(reading(1.5f));
  next = read_message(*ws2, 10s);
  while (next == sample) next = read_message(*ws2, 10s);
  // A missing message becomes an empty text here, so it fails the check instead of throwing.
  EXPECT_NE(next.value_or("").find("\"helium\":1.5"), std::string::npos);
}

TEST_F(ServerTest, AStalledClientCostsTheOthersNothing) {
  auto stalled = websocket();
  auto reader = websocket();
  // Reading 0 is published until the reader is surely subscribed.
  ASSERT_TRUE(read_while(*reader, [&] { store->SetLatestSample(reading(0)); }));
  constexpr int readings = 2000;
  // Written by the consumer thread and read by the publishing loop below, hence atomic. It holds
  // the number of the last reading that arrived.
  std::atomic<int> received{0};
  std::atomic<bool> in_order{true};
  std::thread consumer([&] {
    boost::system::error_code error;
    // i moves on only when a counted reading arrives. Copies of reading 0 left over from the start
    // are skipped without counting.
    for (int i = 1; i <= readings;) {
      const auto text = read_text(*reader, error);
      if (error) return;
      if (text.find("\"helium\":0,") != std::string::npos) continue;
      // The comma belongs to the search: without it, reading 1 would also be found in 10 or 100.
      if (text.find("\"helium\":" + std::to_string(i) + ",") == std::string::npos) in_order = false;
      received = i++;
    }
  });
  // The next reading goes out only after the reader has the one before, so its own queue never
  // fills and a loss can't be blamed on its speed. If the stalled client held up the others, the
  // wait would run into its 5 s.
  for (int i = 1; i <= readings; ++i) {
    store->SetLatestSample(reading(static_cast<float>(i)));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (received < i && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (received < i) break;
  }
  // The consumer may still be blocked in a read without a time limit. Shutting the socket down
  // makes that read fail, so that join() returns.
  if (received < readings) {
    boost::system::error_code ignored;
    reader->next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  }
  consumer.join();
  EXPECT_EQ(received, readings);
  EXPECT_TRUE(in_order);

  // The stalled client lost readings only for itself; what it has is in order.
  int last = 0;
  // The stalled client starts reading only now and gets what was kept for it. 300 ms without a
  // message end the loop.
  while (const auto text = read_message(*stalled, 300ms)) {
    // 9 is the length of the key with its quotes and colon, so at is where the number starts.
    const auto at = text->find("\"helium\":") + 9;
    const int helium = std::stoi(text->substr(at));
    // Zeros are fine before the first counted reading; after that the numbers must rise, though
    // gaps are allowed.
    if (helium == 0 && last == 0) continue;
    EXPECT_GT(helium, last) << *text;
    last = helium;
  }
  EXPECT_GT(last, 0);
}

// The handshake as raw bytes, so that frames can follow it in the same write.
std::string handshake(unsigned short port) {
  return "GET /api/ws HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
}

// What the server sends after the 101 answer until it closes the connection;
// nothing when it is still open after 10 s (this client never closes).
std::optional<std::string> framesUntilClosed(boost::asio::ip::tcp::socket& socket) {
  // receive() gets no condition to stop at, so it ends when the server closes or the time is up.
  // closed tells the two apart.
  bool closed = false;
  const std::string out = receive(socket, 10s, {}, &closed);
  if (!closed) return std::nullopt;
  // Skips the answer's header. Without a blank line the whole text is returned, so a failed
  // comparison shows what came instead.
  const auto end = out.find("\r\n\r\n");
  return end == std::string::npos ? out : out.substr(end + 4);
}

TEST_F(ServerTest, ClientFramesAreAnsweredAndACloseEndsTheConnectionAtOnce) {
  using websocket::test::clientFrame;
  using websocket::test::closePayload;
  // A close is answered with its own code: 03 E9 is 1001. The ping's answer is 8A, the length 0D
  // for 13 bytes and the same text, and its close reply follows at once. An unmasked frame is a
  // protocol error, closed with 03 EA, which is 1002.
  const struct {
    std::string name;
    std::string frames;    // sent right behind the handshake, in the same write
    std::string answered;  // what comes back before the server closes
  } cases[] = {
      {"close with a code", clientFrame(0x81, "hello") + clientFrame(0x88, closePayload(1001, "going")),
       std::string("\x88\x02\x03\xe9", 4)},
      {"close without a code", clientFrame(0x88, ""), std::string("\x88\x00", 2)},
      {"ping, then close", clientFrame(0x89, "are you there") + clientFrame(0x88, closePayload(1000)),
       std::string("\x8a\x0d" "are you there\x88\x02\x03\xe8", 19)},
      {"unmasked frame", clientFrame(0x81, "hi", false), std::string("\x88\x02\x03\xea", 4)},
  };
  for (const auto& c : cases) {
    logs->clear();
    auto socket = connect();
    // The log names a client by its address and port, which is this socket's local end.
    const auto peer = "127.0.0.1:" + std::to_string(socket.local_endpoint().port());
    boost::asio::write(socket, boost::asio::buffer(handshake(port) + c.frames));
    // The client keeps its side open: the server must close by itself.
    EXPECT_EQ(framesUntilClosed(socket), c.answered) << c.name;
    // The log line may come a little after the client sees the close, so it is waited for. It must
    // appear exactly once.
    EXPECT_TRUE(test::eventually([&] {
      const auto lines = logs->lines();
      return std::count(lines.begin(), lines.end(), "WebSocket client disconnected: " + peer) == 1;
    })) << c.name << ::testing::PrintToString(logs->lines());
  }
}

TEST_F(ServerTest, PrintJobChangesReachTheLiveClientsInOrder) {
  // Connects the queue to the live channel for this test: a job's changes are passed on to the
  // connected clients. The listener holds the fixture's pointer, so it is taken out again at the
  // end.
  printQueue->Jobs().SetListener([this](const printing::PrintJob& job) { server->PublishPrintJob(job); });
  // The printer name "Label" set here is the one expected in the messages below.
  ASSERT_TRUE(store->SaveSettings({"de", "", "Label", "", 100, 160, "Anna"}));
  storage::Measurement m;
  m.Timestamp = 1714566896;
  m.Oxygen = 32;
  m.Blender = "Anna";
  ASSERT_TRUE(test::addEntry(*store, m));
  auto ws = websocket();
  ASSERT_TRUE(read_while(*ws, [&] { store->SetLatestSample(reading(1)); }));  // the client is in

  const auto res = request("POST", "/api/measurements/print",
                           R"({"template":"tank_label_mod","id":"1","timestamp":1714566896,"oxygen":32,)"
                           R"("tankPressure":200,"mod":33,"customer":"Jörg"})");
  ASSERT_EQ(res.result_int(), 201);
  // The stand-in printer prints nothing to follow: the job ends "sent".
  std::vector<std::string> states;
  // Reads until the job reports its last state. Readings published while waiting for the client
  // may still be in between and are skipped.
  while (states.empty() || states.back() != "sent") {
    const auto message = read_message(*ws, 10s);
    ASSERT_TRUE(message) << ::testing::PrintToString(states);
    if (!message->starts_with("{\"event\":\"print_job\",\"data\":{\"id\":\"1\",\"template\":\"tank_label_mod\"")) continue;
    // The first brace closes the data, the second the event.
    EXPECT_TRUE(message->ends_with("}}\n")) << *message;
    EXPECT_NE(message->find("\"customer\":\"Jörg\",\"printer\":\"Label\""), std::string::npos) << *message;
    // 9 is the length of the key with its colon and the value's opening quote; the state runs from
    // there to the next quote.
    const auto at = message->find("\"state\":\"") + 9;
    states.push_back(message->substr(at, message->find('"', at) - at));
  }
  // Each state must be reported once and in this order; a repeated or missing one fails here.
  EXPECT_EQ(states, (std::vector<std::string>{"queued", "printing", "sent"}));
  printQueue->Jobs().SetListener({});
}

// Everything the server sends up to and including the first occurrence of
// needle; nothing when it does not come within 5 s.
std::optional<std::string> receiveUntil(boost::asio::ip::tcp::socket& socket, std::string_view needle) {
  // Bytes that arrive together with the needle but lie behind it are dropped, so a caller must not
  // expect to read them later.
  const std::string out =
      receive(socket, 5s, [&](std::string_view received) { return received.find(needle) != std::string::npos; });
  const auto at = out.find(needle);
  if (at == std::string::npos) return std::nullopt;
  return out.substr(0, at + needle.size());
}

TEST_F(ServerTest, HandshakeAnswersByteForByte) {
  // The library's version comes from its own macro, so the expected text follows an update of the
  // library.
  const std::string server = "Server: " BOOST_BEAST_VERSION_STRING "\r\n";
  auto socket = connect();
  boost::asio::write(socket, boost::asio::buffer(handshake(port)));
  // The accept value is computed from the key in the handshake. That key is fixed, so the answer
  // is too.
  EXPECT_EQ(receiveUntil(socket, "\r\n\r\n"),
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n" + server + "\r\n");

  // Handshakes the upgrade check lets through but the WebSocket library refuses.
  const std::string valid = handshake(port);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // Both are made from the valid handshake by one change: the first replaces the request line with
  // an HTTP/1.0 one, the second cuts out the Host line. An HTTP/1.0 request is answered in
  // HTTP/1.0.
  const struct {
    std::string request;
    std::string answer;
  } refusals[] = {
      {"GET /api/ws HTTP/1.0" + valid.substr(valid.find("\r\n")),
       "HTTP/1.0 400 Bad Request\r\nContent-Length: 40\r\n" + server + "\r\nThe WebSocket handshake was not HTTP/1.1"},
      {std::string(valid).erase(valid.find(host), host.size()),
       "HTTP/1.1 400 Bad Request\r\nContent-Length: 45\r\n" + server +
           "\r\nThe WebSocket handshake Host field is missing"},
  };
  for (const auto& r : refusals) {
    logs->clear();
    EXPECT_EQ(raw(r.request), r.answer);
    // The refusal's body, behind the blank line, is also the reason written to the log.
    const auto body = r.answer.substr(r.answer.find("\r\n\r\n") + 4);
    EXPECT_TRUE(test::eventually([&] {
      const auto lines = logs->lines();
      return std::ranges::count(lines, "WebSocket upgrade failed: " + body) == 1;
    })) << ::testing::PrintToString(logs->lines());
  }
}

// The client holds its answer before the connection is in the live channel's
// list only if the answer left too early; then this reading would be lost.
TEST_F(ServerTest, AReadingPublishedRightAfterTheAnswerReachesTheClient) {
  // An answer sent too early would lose the reading only when the timing is right, so one round
  // could pass by luck.
  for (int round = 1; round <= 20; ++round) {
    auto socket = connect();
    boost::asio::write(socket, boost::asio::buffer(handshake(port)));
    ASSERT_TRUE(receiveUntil(socket, "\r\n\r\n"));
    // Published once and not repeated, as a second copy would hide the loss of the first.
    store->SetLatestSample(reading(static_cast<float>(round)));
    const auto helium = "\"helium\":" + std::to_string(round) + ",";
    EXPECT_TRUE(receiveUntil(socket, helium)) << "round " << round;
  }
}

// Runs the server with times short enough for a test: a ping every 100 ms and a read deadline of
// 400 ms, so about four pings fall within one deadline.
class ShortDeadlineTest : public ServerTest {
 protected:
  ServerOptions options() const override {
    ServerOptions o;
    o.websocket.ping_interval = 100ms;
    o.websocket.read_deadline = 400ms;
    return o;
  }
};

TEST_F(ShortDeadlineTest, PongsKeepTheConnectionAndSilenceEndsIt) {
  // A client that reads answers pings, so it stays past several deadlines.
  auto lively = websocket();
  int pings = 0;
  // The client library answers pings by itself, but only while a read is running. The callback
  // runs during that read too, so the counter needs no lock.
  lively->control_callback([&](beast::websocket::frame_type kind, beast::string_view) {
    if (kind == beast::websocket::frame_type::ping) ++pings;
  });
  bool timed_out = false;
  // 1500 ms are more than three deadlines, so without pongs the server would have dropped the
  // client by then.
  EXPECT_EQ(read_message(*lively, 1500ms, &timed_out), std::nullopt);
  EXPECT_TRUE(timed_out) << "the server dropped a client that answered its pings";
  // About 15 pings fall into that time; 5 leave room for a slow machine.
  EXPECT_GE(pings, 5);

  // A client that never reads never answers a ping: dropped after the deadline.
  auto silent = websocket();
  // The port is noted while the connection is open, to recognize this client's line in the log.
  const auto silent_port = silent->next_layer().local_endpoint().port();
  const auto expected = "WebSocket client disconnected: 127.0.0.1:" + std::to_string(silent_port);
  EXPECT_TRUE(test::eventually([&] {
    const auto lines = logs->lines();
    return std::find(lines.begin(), lines.end(), expected) != lines.end();
  })) << ::testing::PrintToString(logs->lines());
}

}  // namespace
}  // namespace tankwright::web
