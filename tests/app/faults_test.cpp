// Faults around the running program: the analyzer unplugged and plugged in
// again, a database that can no longer be written, a stuck lp, a temporary
// folder that cannot be written, and a live client that stops reading.

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include "printing_fixtures.hpp"
#include "support/eventually.hpp"
#include "support/live_clients.hpp"
#include "support/program.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace tankwright {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using printing::test::ScopedEnv;
using printing::test::writeScript;

const std::string persistFailed = "{\"status\":\"error\",\"error\":\"persist failed\"}\n";
const std::string created = "{\"status\":\"ok\"}\n";

std::string settings_json(const std::string& serialPort, const std::string& printer = "LabelPrinter") {
  return R"({"language":"en","serialPort":")" + serialPort + R"(","printer":")" + printer +
         R"(","printerFooter":"","labelWidth":62,"labelHeight":29,"defaultBlender":""})";
}

std::string print_json(const std::string& customer) {
  return R"({"template":"analyze_label","id":"1","timestamp":1714566896,"oxygen":21,"helium":35.2,)"
         R"("tankPressure":232,"mod":33,"customer":")" +
         customer + "\"}";
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Makes a file or folder unwritable while it lives: for root, whom file
// modes do not stop, with the immutable attribute; for anybody else by its
// mode. supported() is false where the file system has no such attribute.
class Unwritable {
 public:
  explicit Unwritable(fs::path path) : path_(std::move(path)) {
    if (::geteuid() != 0) {
      mode_ = fs::status(path_).permissions();
      fs::permissions(path_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      done_ = true;
      return;
    }
    done_ = set_immutable(true);
  }
  ~Unwritable() { restore(); }
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;

  bool supported() const noexcept { return done_; }
  void restore() {
    if (!done_) return;
    if (::geteuid() != 0) {
      fs::permissions(path_, mode_);
    } else {
      set_immutable(false);
    }
    done_ = false;
  }

 private:
  bool set_immutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }

  fs::path path_;
  fs::perms mode_{};
  bool done_ = false;
};

// The program with one log entry (id "1") and a printer configured.
class FaultTest : public ::testing::Test {
 protected:
  void start(const std::string& serialPort = "/dev/tankwright-no-analyzer") {
    program = std::make_unique<test::Program>(dir.path());
    ASSERT_TRUE(program->wait_until_listening()) << program->child().stderr_text();
    client = std::make_unique<test::HttpClient>(program->port());
    auto saved = client->request("PUT", "/api/settings", settings_json(serialPort));
    ASSERT_TRUE(saved && saved->status == 200) << (saved ? saved->body : "no answer");
    auto first = client->request("POST", "/api/measurements", test::measurement_json("Erste"));
    ASSERT_TRUE(first && first->status == 201) << (first ? first->body : "no answer");
  }

  std::string log() { return program->child().stderr_text(); }
  bool alive() { return !program->child().wait(0ms); }

  test::TempDir dir;
  std::unique_ptr<test::Program> program;
  std::unique_ptr<test::HttpClient> client;
};

TEST_F(FaultTest, AnalyzerUnpluggedAndPluggedInAgainResumesOnTheSameSettings) {
  const fs::path link = dir.path() / "ttyANALYZER";
  auto analyzer = std::make_unique<test::PseudoTerminal>();
  fs::create_symlink(analyzer->path(), link);
  start(link.string());
  const std::string started = "Serial reader started on " + link.string() + " @ 115200 baud (8N1)";
  ASSERT_TRUE(program->child().wait_for_stderr(started, 15s)) << log();

  test::LiveClients live(program->port(), 1);
  analyzer->write(test::numbered_reading(1));
  ASSERT_TRUE(test::eventually([&] { return live.everyone_has() >= 1; })) << log();

  // Unplugged: the reader notices and goes back to opening the port.
  analyzer->unplug();
  ASSERT_TRUE(program->child().wait_for_stderr("serial port " + link.string() + " failed: ", 10s)) << log();

  // Plugged in again: a new device behind the same name, as udev's links do.
  analyzer = std::make_unique<test::PseudoTerminal>();
  const fs::path next = dir.path() / "ttyANALYZER.new";
  fs::create_symlink(analyzer->path(), next);
  fs::rename(next, link);
  long n = 2;
  const bool resumed = test::eventually(
      [&] {
        // Lines written before the reader is back may be lost, so keep writing.
        analyzer->write(test::numbered_reading(n++));
        std::this_thread::sleep_for(250ms);
        return live.everyone_has() >= 2;
      },
      15s);
  EXPECT_TRUE(resumed) << log();
  EXPECT_EQ(count(log(), started), 2) << log();
  EXPECT_FALSE(live.tallies()[0].failed);
  EXPECT_TRUE(alive());
}

TEST_F(FaultTest, ReadOnlyDatabaseFailsSavesAndKeepsServingReads) {
  start();
  const fs::path data = program->database().parent_path();
  Unwritable file(program->database());
  Unwritable folder(data);
  if (!file.supported() || !folder.supported()) GTEST_SKIP() << "no immutable attribute on this file system";

  auto save = client->request("POST", "/api/measurements", test::measurement_json("Zweite"));
  ASSERT_TRUE(save);
  EXPECT_EQ(save->status, 500);
  EXPECT_EQ(save->body, persistFailed);
  EXPECT_NE(log().find("persist failed: "), std::string::npos) << log();

  auto update = client->request("PUT", "/api/measurements",
                                R"({"id":"1","tankPressure":200,"mod":40,"blender":"Anna","customer":"Erste"})");
  ASSERT_TRUE(update);
  EXPECT_EQ(update->status, 500);
  EXPECT_EQ(update->body, "{\"status\":\"error\",\"error\":\"update failed\"}\n");

  auto settings = client->request("PUT", "/api/settings", settings_json("/dev/ttyACM1"));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->status, 400);

  // Reads go on as before.
  auto list = client->request("GET", "/api/measurements");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  EXPECT_NE(list->body.find("\"customer\":\"Erste\"}],\"total\":1}"), std::string::npos) << list->body;
  auto read = client->request("GET", "/api/settings");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 200);
  EXPECT_NE(read->body.find("\"printer\":\"LabelPrinter\""), std::string::npos) << read->body;

  // Writable again: saves work again, without a restart.
  folder.restore();
  file.restore();
  save = client->request("POST", "/api/measurements", test::measurement_json("Dritte"));
  ASSERT_TRUE(save);
  EXPECT_EQ(save->status, 201) << save->body;
  list = client->request("GET", "/api/measurements");
  ASSERT_TRUE(list);
  EXPECT_NE(list->body.find("\"total\":2}"), std::string::npos) << list->body;
  EXPECT_TRUE(alive());
}

// Stand-in CUPS tools: lpoptions succeeds, lp hangs while hang-once exists
// (removing it first) and otherwise keeps the file it was given.
class PrintFaultTest : public FaultTest {
 protected:
  void SetUp() override {
    fs::create_directories(tools);
    fs::create_directories(printed);
    writeScript(tools / "lpoptions", "exit 0");
    writeScript(tools / "lp",
                "if [ -e '" + (tools / "hang-once").string() + "' ]; then rm '" + (tools / "hang-once").string() +
                    "'; exec sleep 600; fi\n"
                    "for last; do :; done\n"
                    "cp \"$last\" '" + printed.string() + "/'\n");
    path.emplace("PATH", tools.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
  }

  std::size_t printed_files() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(printed), fs::directory_iterator()));
  }

  fs::path tools = dir.path() / "tools";
  fs::path printed = dir.path() / "printed";
  std::optional<ScopedEnv> path;
};

TEST_F(PrintFaultTest, AStuckLpFailsItsJobAfterTheLimitAndTheNextJobPrints) {
  std::ofstream(tools / "hang-once") << "";
  start();
  for (const auto* customer : {"Haengt", "Danach"}) {
    auto queued = client->request("POST", "/api/measurements/print", print_json(customer));
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->status, 201) << queued->body;
  }
  // While lp hangs, the program serves on.
  ASSERT_TRUE(test::eventually([&] { return !fs::exists(tools / "hang-once"); }));
  auto version = client->request("GET", "/api/version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);

  ASSERT_TRUE(program->child().wait_for_stderr("INFO: print job done", 60s)) << log();
  const std::string text = log();
  const auto failed = text.find(
      "ERROR: print job failed (template=analyze_label printer=LabelPrinter size=62x29): printing failed: lp command "
      "failed: ");
  ASSERT_NE(failed, std::string::npos) << text;
  EXPECT_LT(failed, text.find("INFO: print job done (template=analyze_label printer=LabelPrinter size=62x29)"));
  EXPECT_EQ(printed_files(), 1u);
  EXPECT_TRUE(alive());
}

TEST_F(PrintFaultTest, AnUnwritableTemporaryFolderFailsTheJobAndNothingElse) {
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directories(tmp);
  ScopedEnv tmpdir("TMPDIR", tmp.string());
  Unwritable locked(tmp);
  if (!locked.supported()) GTEST_SKIP() << "no immutable attribute on this file system";
  start();

  auto queued = client->request("POST", "/api/measurements/print", print_json("Kunde"));
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->status, 201) << queued->body;
  ASSERT_TRUE(program->child().wait_for_stderr("ERROR: print job failed", 20s)) << log();
  EXPECT_NE(log().find("): printing failed: failed to create temp file: open " + tmp.string() +
                       "/tankwright_print_*.pdf: "),
            std::string::npos)
      << log();

  // The program serves on, and prints once the folder can be written again.
  auto list = client->request("GET", "/api/measurements");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  locked.restore();
  queued = client->request("POST", "/api/measurements/print", print_json("Kunde"));
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->status, 201);
  ASSERT_TRUE(program->child().wait_for_stderr("INFO: print job done", 20s)) << log();
  EXPECT_EQ(printed_files(), 1u);
  EXPECT_TRUE(fs::is_empty(tmp));
  EXPECT_TRUE(alive());
}

// A WebSocket client connected like the others that never reads.
class StalledClient {
 public:
  explicit StalledClient(unsigned short port) : ws_(io_) {
    auto& socket = ws_.next_layer();
    socket.open(boost::asio::ip::tcp::v4());
    // A small window, so that the program's writes to it back up quickly.
    socket.set_option(boost::asio::socket_base::receive_buffer_size(4096));
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/api/ws");
  }

  // Reads what has piled up, until nothing more comes for a second.
  test::ReadingTally drain() {
    test::ReadingTally tally;
    for (;;) {
      boost::beast::flat_buffer buffer;
      std::optional<boost::system::error_code> result;
      ws_.async_read(buffer, [&](boost::system::error_code error, std::size_t) { result = error; });
      io_.restart();
      io_.run_for(1s);
      if (!result) {
        ws_.next_layer().cancel();
        io_.restart();
        io_.run();
        return tally;
      }
      if (*result) return tally;
      const auto text = boost::beast::buffers_to_string(buffer.data());
      const auto at = text.find("\"helium\":");
      if (at == std::string::npos) continue;
      const long n = std::stol(text.substr(at + 9));
      if (n <= tally.last) ++tally.duplicated;
      tally.lost += std::max(0L, n - tally.last - 1);
      tally.last = std::max(tally.last, n);
      ++tally.received;
    }
  }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
};

TEST_F(FaultTest, AClientThatStopsReadingCostsTwoHundredOthersNothing) {
  const fs::path link = dir.path() / "ttyANALYZER";
  test::PseudoTerminal analyzer;
  fs::create_symlink(analyzer.path(), link);
  start(link.string());
  ASSERT_TRUE(program->child().wait_for_stderr("Serial reader started on " + link.string(), 15s)) << log();

  StalledClient stalled(program->port());
  test::LiveClients live(program->port(), 200);
  ASSERT_TRUE(test::eventually([&] { return count(log(), "WebSocket client connected: ") == 201; })) << log();

  // A few readings at a time, fewer than a client's queue holds, each group
  // on to the next only when all 200 have it, so none of them can fall
  // behind on its own account.
  constexpr long readings = 600;
  constexpr long group = 5;
  for (long n = group; n <= readings; n += group) {
    std::string lines;
    for (long k = n - group + 1; k <= n; ++k) lines += test::numbered_reading(k);
    analyzer.write(lines);
    ASSERT_TRUE(test::eventually([&] { return live.everyone_has() >= n; })) << "reading " << n;
  }
  for (const auto& tally : live.tallies()) {
    EXPECT_EQ(tally.received, readings);
    EXPECT_EQ(tally.lost, 0);
    EXPECT_EQ(tally.duplicated, 0);
    EXPECT_FALSE(tally.failed);
  }

  // What the stalled client got is the unbroken start of the run: readings
  // that no longer fit its own queue are lost for it alone (on loopback the
  // kernel's buffers may well have taken all of them).
  const auto own = stalled.drain();
  EXPECT_GT(own.last, 0);
  EXPECT_EQ(own.received, own.last);
  EXPECT_EQ(own.lost, 0);
  EXPECT_EQ(own.duplicated, 0);
  EXPECT_TRUE(alive());
}

}  // namespace
}  // namespace tankwright
