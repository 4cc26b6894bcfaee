/*
 * Runs the built program as a child process in a fresh temporary directory and judges it from
 * outside, by its exit status, its standard error and the files it leaves. Where a signal is sent,
 * the test first waits for a start-up line, so that the signal meets a running program. Help and a
 * signalled stop must give status 0, a listener that fails 1, and an unusable database 2.
 */
#include <signal.h>

#include <unistd.h>

#include <fstream>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include "storage/sqlite.hpp"
#include "support/child.hpp"
#include "support/temp_dir.hpp"

namespace tankwright {
namespace {

using namespace std::chrono_literals;

TEST(Lifecycle, HelpCreatesNothing) {
  test::TempDir dir;
  test::Child child(TANKWRIGHT_BINARY, {"-help", "-dbpath", "db"}, dir.path());
  EXPECT_EQ(child.wait(10s), 0);
  EXPECT_TRUE(child.stderr_text().starts_with("tankwright - Gas Analyzer Monitor\n"));
  // Both places are checked: the directory named by -dbpath, and the working directory, where the
  // file would land if the option were ignored.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "db"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tankwright.db"));
}

TEST(Lifecycle, UnusableDatabaseEndsWithStatusTwoAndTheReason) {
  test::TempDir dir;
  // 4096 bytes of 'x' carry no SQLite header. The temporary stream is flushed and closed at the
  // end of this statement, before the child starts, and the empty -dbpath= makes the child look in
  // this directory.
  std::ofstream(dir.path() / "tankwright.db") << std::string(4096, 'x');
  test::Child child(TANKWRIGHT_BINARY, {"-dbpath="}, dir.path());
  EXPECT_EQ(child.wait(10s), 2);
  EXPECT_EQ(child.stderr_text(), "file is not a database\n");
}

// SIGTERM or SIGINT ends the program in order: database closed, status 0.
TEST(Lifecycle, SignalsStopTheProgramWithStatusZero) {
  for (const int sig : {SIGTERM, SIGINT}) {
    test::TempDir dir;
    test::Child child(TANKWRIGHT_BINARY, {"-dbpath", "data", "-port", "0"}, dir.path());
    ASSERT_TRUE(child.wait_for_stderr("WS   /api/ws", 10s)) << child.stderr_text();
    child.signal(sig);
    EXPECT_EQ(child.wait(10s), 0) << child.stderr_text();
    // SQLite removes its rollback journal when a transaction is finished, so one left here would
    // mean the program ended in the middle of a write.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "tankwright.db-journal"));

    auto check = storage::sqlite::Database::open((dir.path() / "data" / "tankwright.db").string());
    ASSERT_TRUE(check);
    auto rows = check->prepare("PRAGMA integrity_check");
    ASSERT_TRUE(rows && rows->step().value_or(false));
    EXPECT_EQ(rows->column_text(0), "ok");
  }
}

// An open live connection does not hold the program up.
TEST(Lifecycle, SigtermWithAWebSocketClientConnected) {
  test::TempDir dir;
  // The client must know the port, so 0 will not do here. Taking it from the process id keeps
  // parallel test runs mostly apart: pid 12345 gives 21000 + 345 = 21345, and the range is 21000
  // to 24999.
  const int port = 21000 + static_cast<int>(::getpid() % 4000);
  test::Child child(TANKWRIGHT_BINARY, {"-dbpath", ".", "-port", std::to_string(port)}, dir.path());
  ASSERT_TRUE(child.wait_for_stderr("WS   /api/ws", 10s)) << child.stderr_text();
  boost::asio::io_context io;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws(io);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  boost::system::error_code error;
  do {
    // A socket whose connect failed is closed before the next try; connect opens it again. The
    // error of this close is overwritten, so the loop condition sees only that of connect.
    ws.next_layer().close(error);
    ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, error);
  } while (error && std::chrono::steady_clock::now() < deadline);
  ASSERT_FALSE(error) << error.message();
  ws.handshake("127.0.0.1:" + std::to_string(port), "/api/ws");
  // The signal has to wait until the server itself has noted the client, or the stop might not
  // meet an open connection.
  ASSERT_TRUE(child.wait_for_stderr("WebSocket client connected: 127.0.0.1:", 10s));
  child.signal(SIGTERM);
  EXPECT_EQ(child.wait(10s), 0) << child.stderr_text();
}

TEST(Lifecycle, AListenerThatCannotOpenEndsWithStatusOne) {
  test::TempDir dir;
  test::Child child(TANKWRIGHT_BINARY, {"-dbpath", ".", "-port", "abc"}, dir.path());
  EXPECT_EQ(child.wait(10s), 1);
  const auto text = child.stderr_text();
  // This line is expected although the port cannot be opened, so seeing it does not prove that the
  // server is listening.
  EXPECT_NE(text.find("Web Server running on http://0.0.0.0:abc\n"), std::string::npos) << text;
  EXPECT_NE(text.find("web server failed: listen tcp 0.0.0.0:abc: unknown port\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace tankwright
