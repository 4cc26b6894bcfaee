/*
 * Runs the serial reader against a pseudo terminal and a real storage hub, and watches the
 * readings it publishes and the lines it logs. The reader is a coroutine on an io_context driven
 * by a second thread, so the tests wait for effects instead of expecting them at once. The usual
 * order is start, wait for the started line, write to the terminal, collect readings, stop. Device
 * paths are often symlinks, which lets a test make a device appear or change under a fixed name.
 */
#include "serialreader/serial_reader.hpp"

#include <algorithm>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "storage/storage.hpp"
#include "support/eventually.hpp"
#include "support/log_capture.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/settings_saver.hpp"
#include "support/temp_dir.hpp"

namespace tankwright::serialreader {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The helium value tells the lines apart, so it shows which readings arrived and in what order.
std::string analyzerLine(int helium) {
  return fmt::format("He {}.0 % O2 21.0 % Ti 22.5 ~C 998.4 hPa 2024/05/01 12:34:56", helium);
}

std::string startedLine(const std::string& path) {
  return "Serial reader started on " + path + " @ 115200 baud (8N1)";
}

// Runs the reader on its own thread against a real hub, and watches what it
// publishes and logs.
class SerialReaderTest : public ::testing::Test {
 protected:
  void start(std::string port, std::chrono::milliseconds retryInterval = 20ms) {
    // Subscribed before the reader is spawned, so that no reading can be published without a
    // listener.
    store->SubscribeForLatestSample(readings);
    asio::co_spawn(asio::make_strand(io), serialreader::Run(ctx, std::move(port), *store, retryInterval),
                   [this](std::exception_ptr failure, base::Result<> ended) {
                     // An exception from the coroutine is thrown on out of io.run() on the runner
                     // thread, where it ends the program instead of leaving stop() to wait.
                     if (failure) std::rethrow_exception(failure);
                     result.set_value(std::move(ended));
                   });
    runner = std::jthread([this] { io.run(); });
  }

  // Cancels the reader and gives back what Run returned.
  base::Result<> stop() {
    // The future can be taken only once per promise, so stop() works once for each start().
    ctx->cancel();
    auto ended = result.get_future();
    if (ended.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "the reader did not stop";
      // Joining would hang if the reader is stuck, and so would the destructor of the jthread;
      // aborting ends the test run instead.
      std::abort();
    }
    runner.join();
    return ended.get();
  }

  void TearDown() override {
    // Needed for a test that ended early on a failed assertion. After stop() the thread is already
    // joined, and joinable() prevents a second join, which would throw.
    ctx->cancel();
    if (runner.joinable()) runner.join();
  }

  bool logged(const std::string& line) const {
    // The line is written by the other thread, so its presence is polled for.
    return test::eventually([&] { return std::ranges::count(log.lines(), line) > 0; });
  }

  // Waits for count readings; their helium values.
  std::vector<float> received(std::size_t count) {
    // Takes everything that is queued on each try, so the result can hold more than count values,
    // or fewer when the wait runs out; callers compare the whole list. Readings taken here are
    // gone from the queue, and a later call sees only new ones.
    std::vector<float> helium;
    test::eventually([&] {
      while (readings->try_receive(
          [&](boost::system::error_code, storage::LatestSampleRef s) { helium.push_back(s->Helium); })) {
      }
      return helium.size() >= count;
    });
    return helium;
  }

  test::LogCapture log;
  asio::io_context io;
  std::unique_ptr<storage::Storage> store =
      storage::NewWithSettings(std::make_unique<test::SettingsSaver>(), io.get_executor());
  // The room for 5000 readings is more than the burst of 3000 that one test sends before it has
  // read them.
  storage::LatestSampleSubscriber readings = std::make_shared<storage::LatestSampleQueue>(io.get_executor(), 5000);
  std::shared_ptr<base::Context> ctx = base::Context::background(io.get_executor());
  std::promise<base::Result<>> result;
  // Declared last and so destroyed first: the thread is joined before the io_context, the store
  // and the promise it uses go away.
  std::jthread runner;
};

TEST_F(SerialReaderTest, OpensTheDeviceRawAt115200AndExclusively) {
  test::PseudoTerminal analyzer;
  start(analyzer.path());
  ASSERT_TRUE(logged(startedLine(analyzer.path())));

  const termios line = analyzer.settings();
  EXPECT_EQ(cfgetispeed(&line), B115200);
  EXPECT_EQ(cfgetospeed(&line), B115200);
  // Eight data bits, no parity, one stop bit and no hardware flow control, which is the 8N1 of the
  // log line.
  EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t{CS8});
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
  // Input translation and XON/XOFF would change or swallow bytes, and canonical mode would hold
  // them back until a line is complete.
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  // A read returns as soon as one byte is there, with no timer.
  EXPECT_EQ(line.c_cc[VMIN], 1);
  EXPECT_EQ(line.c_cc[VTIME], 0);
  EXPECT_TRUE(analyzer.exclusive());

  // Cancelling a reader that has its device open counts as success, unlike cancelling one that
  // still waits for it.
  EXPECT_TRUE(stop());
  EXPECT_FALSE(analyzer.exclusive());  // closed and released
  EXPECT_EQ(log.lines(), std::vector{startedLine(analyzer.path())});
}

TEST_F(SerialReaderTest, PublishesEveryGoodLineAndLogsEachRejectedOne) {
  test::PseudoTerminal analyzer;
  start(analyzer.path());
  ASSERT_TRUE(logged(startedLine(analyzer.path())));

  analyzer.write(analyzerLine(1) + "\r\n" + "He -0.5 %\n" + analyzerLine(2) + "\n");
  EXPECT_EQ(received(2), (std::vector<float>{1, 2}));

  // A burst, cut at arbitrary places by the terminal.
  std::string burst;
  // Line endings alternate between CR LF and LF. The helium values run 0 to 99 over and over, so a
  // lost or swapped line shows at its index.
  for (int i = 0; i < 3000; ++i) burst += analyzerLine(i % 100) + (i % 2 ? "\n" : "\r\n");
  analyzer.write(burst);
  const auto got = received(3000);
  ASSERT_EQ(got.size(), 3000u);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(got[i], static_cast<float>(i % 100)) << i;

  EXPECT_TRUE(stop());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             startedLine(analyzer.path()),
                             R"(error parsing line: "He -0.5 %" - expected 6 matches, got 0)",
                         }));
}

TEST_F(SerialReaderTest, AnOverlongLineCostsOneLogLineAndDelaysNothing) {
  test::PseudoTerminal analyzer;
  start(analyzer.path());
  ASSERT_TRUE(logged(startedLine(analyzer.path())));

  // The long line is far beyond the limit of 1024 bytes; the good line right behind it must still
  // come through.
  analyzer.write(std::string(10 * 1024 * 1024, 'x') + "\n" + analyzerLine(7) + "\n");
  EXPECT_EQ(received(1), std::vector<float>{7});

  EXPECT_TRUE(stop());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             startedLine(analyzer.path()),
                             "serial line on " + analyzer.path() + " longer than 1024 bytes, skipped",
                         }));
}

TEST_F(SerialReaderTest, CancelledWhileWaitingForTheDeviceReturnsCanceledAtOnce) {
  test::TempDir dir;
  for (const std::string& port : {std::string(), (dir.path() / "ttyACM0").string()}) {
    SCOPED_TRACE(port);
    // stop() cancelled the old context, used up the promise and let io.run() finish. Each pass
    // therefore needs a fresh context and promise, and without restart() the next run() would
    // return at once.
    ctx = base::Context::background(io.get_executor());
    result = {};
    io.restart();
    start(port, 1h);  // only cancellation can end this wait
    const auto ended = stop();
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().message(), "context canceled");
    // A device that cannot be opened is retried in silence.
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST_F(SerialReaderTest, OpensADeviceThatAppearsLater) {
  test::TempDir dir;
  const auto link = dir.path() / "ttyACM0";
  start(link.string());
  // With a retry every 20 ms this leaves time for several failed attempts.
  std::this_thread::sleep_for(100ms);  // let it fail a few attempts first
  EXPECT_TRUE(log.lines().empty());

  test::PseudoTerminal analyzer;
  std::filesystem::create_symlink(analyzer.path(), link);
  ASSERT_TRUE(logged(startedLine(link.string())));
  analyzer.write(analyzerLine(3) + "\n");
  EXPECT_EQ(received(1), std::vector<float>{3});
  EXPECT_TRUE(stop());
}

TEST_F(SerialReaderTest, ComesBackWhenTheDeviceIsUnpluggedAndPluggedInAgain) {
  test::TempDir dir;
  const auto link = dir.path() / "ttyACM0";
  auto first = std::make_unique<test::PseudoTerminal>();
  std::filesystem::create_symlink(first->path(), link);
  start(link.string());
  ASSERT_TRUE(logged(startedLine(link.string())));
  first->write(analyzerLine(1) + "\n");
  EXPECT_EQ(received(1), std::vector<float>{1});

  first->unplug();
  ASSERT_TRUE(test::eventually([&] { return log.lines().size() == 2; }));
  const auto failure = log.lines()[1];
  // Only the start and the end are compared, because the text between them is the reason for the
  // failure.
  EXPECT_TRUE(failure.starts_with("serial port " + link.string() + " failed: ")) << failure;
  EXPECT_TRUE(failure.ends_with("; reopening")) << failure;

  test::PseudoTerminal second;
  std::filesystem::remove(link);
  std::filesystem::create_symlink(second.path(), link);
  // logged() would be satisfied by the first started line, so the count must reach two.
  ASSERT_TRUE(test::eventually([&] { return std::ranges::count(log.lines(), startedLine(link.string())) == 2; }));
  second.write(analyzerLine(2) + "\n");
  EXPECT_EQ(received(1), std::vector<float>{2});
  EXPECT_TRUE(stop());
  // Started, failed, started again: attempts made while the link still led to the old terminal add
  // nothing.
  EXPECT_EQ(log.lines().size(), 3u);
}

}  // namespace
}  // namespace tankwright::serialreader
