/*
 * Exercises the coroutine that keeps one serial reader or the simulator running and replaces it
 * when the saved port changes. The fixture runs it on a thread of its own, while the tests save
 * settings through the store and follow the log lines and published samples. Pseudo terminals
 * stand in for the analyzer, and their exclusive state shows whether a reader still holds the
 * device. The last test stores a port in a real database and checks which input the built program
 * starts from it.
 */
#include "app/serial_controller.hpp"

#include <csignal>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "storage/storage.hpp"
#include "support/child.hpp"
#include "support/eventually.hpp"
#include "support/log_capture.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/settings_saver.hpp"
#include "support/temp_dir.hpp"

namespace tankwright::app {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

constexpr std::string_view analyzerLine = "He 35.2 % O2 21.0 % Ti 22.5 ~C 998.4 hPa 2024/05/01 12:34:56\n";
constexpr std::string_view simulatorStarted = "Simulator started - generating test measurements every 2s";

std::string started(const std::string& path) { return "Serial reader started on " + path + " @ 115200 baud (8N1)"; }
std::string unchanged(const std::string& path) {
  return "serial port unchanged (\"" + path + "\"), ignoring restart";
}

// The controller on its own thread, with a real hub over an in-memory
// settings store, the way start-up runs it.
class SerialControllerTest : public ::testing::Test {
 protected:
  void start(bool simulate, std::string initialPort) {
    // Subscribed before the controller is spawned, so that not even the first sample is missed.
    store->SubscribeForLatestSample(readings);
    asio::co_spawn(asio::make_strand(io), runSerialController(root, *store, simulate, std::move(initialPort)),
                   [this](std::exception_ptr failure) {
                     // Thrown from a completion handler, the failure leaves io.run() on the runner
                     // thread, where nothing catches it, and so ends the whole test program.
                     if (failure) std::rethrow_exception(failure);
                     returned.set_value();
                   });
    // Started last, when the work is already queued: run() returns as soon as there is none. For
    // the same reason, joining this thread shows that all tasks on the context have ended.
    runner = std::jthread([this] { io.run(); });
  }

  void TearDown() override {
    // Cancelling has to come before the join, which would otherwise wait for a controller that
    // never ends. The cancellation test has already done both, hence the check for joinable.
    root->cancel();
    if (runner.joinable()) runner.join();
  }

  // What a settings save through the web page does.
  void saveSerialPort(const std::string& port) {
    storage::Settings settings;
    settings.SerialPort = port;
    // In a helper, a failed ASSERT leaves only the helper; the test is marked as failed but runs
    // on.
    ASSERT_TRUE(store->SaveSettings(settings));
  }

  // Compares the whole log since the start, not just its last line, so an extra line or another
  // order fails too. Expected lists therefore grow with each step of a test.
  bool logShows(const Lines& expected) {
    return test::eventually([&] { return log.lines() == expected; });
  }

  // Takes one sample off the queue and ignores its contents; it shows that something was
  // published, not what.
  bool publishes() {
    return test::eventually([&] { return readings->try_receive([](auto...) {}); });
  }

  test::LogCapture log;
  asio::io_context io;
  // The order of these members matters. saver is bound while made still owns the object; the move
  // into store then empties made, but the object stays where it is and the reference remains valid
  // for as long as the store keeps it.
  std::unique_ptr<test::SettingsSaver> made = std::make_unique<test::SettingsSaver>();
  test::SettingsSaver& saver = *made;  // owned by the hub from here on
  std::unique_ptr<storage::Storage> store = storage::NewWithSettings(std::move(made), io.get_executor());
  storage::LatestSampleSubscriber readings = std::make_shared<storage::LatestSampleQueue>(io.get_executor(), 100);
  std::shared_ptr<base::Context> root = base::Context::background(io.get_executor());
  std::promise<void> returned;
  // Declared last and so destroyed first: its destructor joins the thread while the context and
  // the store still exist.
  std::jthread runner;
};

TEST_F(SerialControllerTest, SameOrEmptyPortKeepsTheRunningReader) {
  test::PseudoTerminal analyzer;
  start(false, analyzer.path());
  ASSERT_TRUE(logShows({started(analyzer.path())}));

  saveSerialPort(analyzer.path());
  ASSERT_TRUE(logShows({started(analyzer.path()), "serial restart requested", unchanged(analyzer.path())}));
  // An empty port means no change, and the log names the port in use, not the empty one.
  saveSerialPort("");
  EXPECT_TRUE(logShows({started(analyzer.path()), "serial restart requested", unchanged(analyzer.path()),
                        "serial restart requested", unchanged(analyzer.path())}))
      << ::testing::PrintToString(log.lines());

  EXPECT_TRUE(analyzer.exclusive());  // still held by the first reader
  analyzer.write(analyzerLine);
  EXPECT_TRUE(publishes());
}

TEST_F(SerialControllerTest, UnreadableSettingsKeepTheRunningReader) {
  test::PseudoTerminal analyzer;
  start(false, analyzer.path());
  ASSERT_TRUE(logShows({started(analyzer.path())}));

  // Only reading fails. The save still succeeds and asks for a restart, and the controller then
  // cannot learn the new port and must leave the old reader alone.
  saver.failReads("no such table: settings");
  saveSerialPort("/dev/ttyUSB0");
  EXPECT_TRUE(logShows({started(analyzer.path()), "serial restart requested",
                        "failed to read settings: no such table: settings"}))
      << ::testing::PrintToString(log.lines());

  analyzer.write(analyzerLine);
  EXPECT_TRUE(publishes());
}

TEST_F(SerialControllerTest, ChangedPortReplacesTheReader) {
  start(false, "");  // settings unreadable at start: the reader waits silently
  test::PseudoTerminal first;
  saveSerialPort(first.path());
  // The "context canceled" line comes from the reader that was still waiting for a port; it never
  // logged a start.
  const Lines toFirst{"serial restart requested", "serial reader stopped: context canceled", started(first.path())};
  ASSERT_TRUE(logShows(toFirst)) << ::testing::PrintToString(log.lines());

  // A reader that is reading ends without a word.
  test::PseudoTerminal second;
  saveSerialPort(second.path());
  Lines toSecond = toFirst;
  toSecond.insert(toSecond.end(), {"serial restart requested", started(second.path())});
  ASSERT_TRUE(logShows(toSecond)) << ::testing::PrintToString(log.lines());

  // Checked once, without waiting: the start on the second port is already in the log, and the old
  // device must be free by then.
  EXPECT_FALSE(first.exclusive());  // the old reader let go of its device
  second.write(analyzerLine);
  EXPECT_TRUE(publishes());
}

TEST_F(SerialControllerTest, SimulatorStartsAfreshOnAPortChange) {
  const std::string simulator(simulatorStarted);
  start(true, "/dev/ttyACM0");
  ASSERT_TRUE(logShows({simulator}));
  // The port is compared in simulation too, although no device is opened: the same name leaves the
  // simulator running, another one starts it again.
  saveSerialPort("/dev/ttyACM0");
  ASSERT_TRUE(logShows({simulator, "serial restart requested", unchanged("/dev/ttyACM0")}));
  saveSerialPort("/dev/ttyUSB0");
  EXPECT_TRUE(logShows(
      {simulator, "serial restart requested", unchanged("/dev/ttyACM0"), "serial restart requested", simulator}))
      << ::testing::PrintToString(log.lines());
}

TEST_F(SerialControllerTest, RootCancellationStopsTheControllerAndItsReader) {
  test::PseudoTerminal analyzer;
  start(false, analyzer.path());
  ASSERT_TRUE(logShows({started(analyzer.path())}));

  root->cancel();
  // This covers the controller's own coroutine only, and the time limit turns one that ignores the
  // cancellation into a failed assertion.
  ASSERT_EQ(returned.get_future().wait_for(10s), std::future_status::ready);
  runner.join();  // the reader task has ended as well
  EXPECT_FALSE(analyzer.exclusive());
  EXPECT_EQ(log.lines(), Lines{started(analyzer.path())});
}

// Start-up hands the stored port (or the simulator switch) to the controller.
TEST(SerialControllerStartUp, TheProgramStartsTheInputTask) {
  test::TempDir dir;
  test::PseudoTerminal analyzer;
  {
    asio::io_context io;
    auto store = storage::NewWithPath((dir.path() / "db").string(), io.get_executor());
    ASSERT_TRUE(store);
    // The stored settings are read first and only the port is changed, so the other values are
    // saved back as they were.
    auto [settings, failure] = (*store)->settings().GetSettings();
    ASSERT_FALSE(failure);
    settings.SerialPort = analyzer.path();
    ASSERT_TRUE((*store)->SaveSettings(settings));
    // Closed before a child process opens the same database.
    ASSERT_TRUE((*store)->Close());
  }
  for (const bool simulate : {false, true}) {
    std::vector<std::string> args{"-dbpath", "db", "-port", "0"};
    if (simulate) args.push_back("-simulate");
    test::Child child(TANKWRIGHT_BINARY, args, dir.path());
    // Both runs use the same stored port, so the second one shows that -simulate takes precedence
    // over it.
    const auto expected = simulate ? std::string(simulatorStarted) : started(analyzer.path());
    EXPECT_TRUE(child.wait_for_stderr(expected + "\n", 10s)) << child.stderr_text();
    child.signal(SIGTERM);
    // The child must be gone before the next round, which uses the same database.
    EXPECT_EQ(child.wait(10s), 0) << child.stderr_text();
  }
}

}  // namespace
}  // namespace tankwright::app
