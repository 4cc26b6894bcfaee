#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include "base/context.hpp"
#include "printing/queue.hpp"
#include "storage/storage.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "web/server.hpp"

namespace tankwright::web {

// What the server sends on socket until done(what came so far) holds, the
// server closes the connection (closed is then set) or limit passes.
std::string receive(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds limit,
                    const std::function<bool(std::string_view)>& done = {}, bool* closed = nullptr);

using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using WsClient = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

// The program's web server on a free loopback port, over a fresh database,
// run by one thread like the program's own.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  virtual ServerOptions options() const;

  // One request on a fresh connection.
  HttpResponse request(const std::string& method, const std::string& target, const std::string& body = "",
                       const std::vector<std::pair<std::string, std::string>>& headers = {});
  // Raw bytes in, raw bytes out until the server closes or 2 s pass.
  std::string raw(const std::string& bytes);
  boost::asio::ip::tcp::socket connect();
  // One message, or nothing when none comes within limit (timed_out is then
  // set, and the client closed) or the connection ends.
  std::optional<std::string> read_message(WsClient& ws, std::chrono::milliseconds limit, bool* timed_out = nullptr);
  // One message, read while poke() runs every 50 ms (e.g. publishing until the
  // new connection is subscribed); nothing after 10 s.
  std::optional<std::string> read_while(WsClient& ws, const std::function<void()>& poke);
  std::unique_ptr<WsClient> websocket(const std::vector<std::pair<std::string, std::string>>& headers = {});

  std::unique_ptr<test::LogCapture> logs;  // keeps the server's lines out of the test output
  boost::asio::io_context io;  // the server's
  boost::asio::io_context client_io;
  test::TempDir dir;
  std::unique_ptr<storage::Storage> store;
  std::atomic<int> printJobs{0};
  std::unique_ptr<printing::Queue> printQueue;  // jobs are only counted
  std::shared_ptr<base::Context> ctx;
  std::unique_ptr<Server> server;
  unsigned short port = 0;
  std::future<base::Result<>> served;
  std::vector<std::thread> threads;
};

}  // namespace tankwright::web
