#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "devices/stand_in_lpstat.hpp"
#include "storage/database_fixture.hpp"
#include "support/log_capture.hpp"
#include "web/settings/handler.hpp"

namespace tankwright::web::settings {
namespace {

using test::LpstatAnswer;

// The values endpoint with a folder of its own as /dev and a stand-in lpstat.
class SettingValuesTest : public storage::DatabaseTest {
 protected:
  response::Response call(const std::string& method = "GET") const {
    const request::Request r{
        .method = method, .path = "/api/settings/values", .raw_query = {}, .headers = {}, .body = {}, .address = "192.0.2.7"};
    // Every call builds a new handler, so nothing it holds carries over. The short limit keeps the
    // hanging lpstat case quick.
    return Handler(*store, {.dev = dev.path().string(), .lpstat_limit = std::chrono::milliseconds(300)})
        .HandleSettingValues(r);
  }
  // An ordinary file is enough to be listed as a port.
  void device(const std::string& name) const { std::ofstream(dev.path() / name).put('\n'); }
  std::string path(const std::string& name) const { return (dev.path() / name).string(); }
  // Changes rows that must already exist, and puts the texts straight into the SQL, so they must
  // not contain a single quote.
  void configure(const std::string& port, const std::string& printer) {
    sql("UPDATE settings SET value = '" + port + "' WHERE key = 'serial_port'");
    sql("UPDATE settings SET value = '" + printer + "' WHERE key = 'printer'");
  }
  // Does no JSON escaping, so the texts must not need any. A single empty text gives "", an empty
  // list gives nothing.
  static std::string quotedList(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += (out.empty() ? "\"" : ",\"") + t + "\"";
    return out;
  }
  static std::string values(const std::vector<std::string>& ports, const std::vector<std::string>& printers) {
    return R"({"serialPorts":[)" + quotedList(ports) + R"(],"printers":[)" + quotedList(printers) + "]}\n";
  }

  test::TempDir dev;
  test::StandInLpstat lpstat;
};

TEST_F(SettingValuesTest, AConfiguredPortThatIsNotAttachedComesFirst) {
  configure("/dev/ttyUSB0", "");
  const auto w = call();
  EXPECT_EQ(w.status, 200);
  ASSERT_NE(w.header("Content-Type"), nullptr);
  EXPECT_EQ(*w.header("Content-Type"), "application/json");
  // The folder is empty, yet /dev/ttyACM0 is offered after the configured port.
  EXPECT_EQ(w.body, values({"/dev/ttyUSB0", "/dev/ttyACM0"}, {""}));
}

TEST_F(SettingValuesTest, TheConfiguredDevicesAreListedOnce) {
  device("ttyACM1");
  device("ttyACM0");
  configure(path("ttyACM1"), "Zebra");
  lpstat.answer(LpstatAnswer::prints("Zebra accepting requests\nBrother accepting requests\n"), {});
  // The configured port moves ahead of ttyACM0 and is not repeated. Among the printers the
  // configured one leads, followed by the empty choice and then the rest.
  EXPECT_EQ(call().body, values({path("ttyACM1"), path("ttyACM0")}, {"Zebra", "", "Brother"}));
}

TEST_F(SettingValuesTest, AConfiguredPrinterThatCupsDoesNotKnowStaysFirst) {
  configure("/dev/ttyACM0", "Gone");
  // The first listing fails, so Brother has to come from the second, which has a different line
  // format.
  lpstat.answer(LpstatAnswer::exits(1), LpstatAnswer::prints("printer Brother is idle.\n"));
  EXPECT_EQ(call().body, values({"/dev/ttyACM0"}, {"Gone", "", "Brother"}));
}

TEST_F(SettingValuesTest, BrokenLpstatLeavesOnlyTheEmptyPrinter) {
  struct Case {
    const char* name;
    LpstatAnswer accepting;
    LpstatAnswer printers;
  };
  for (const auto& c : {
           // The overlong line spoils the whole listing: Zebra, read correctly before it, must not
           // appear either.
           Case{"a 64 KiB line", LpstatAnswer::prints("Zebra accepting\n" + std::string(64 * 1024, 'Z') + "\n"), {}},
           Case{"garbage and failure", LpstatAnswer::prints("\x01\xff garbage\n", 1), LpstatAnswer::prints("\xfe", 1)},
           Case{"nothing at all", {}, {}},
           Case{"hanging", LpstatAnswer::hangs(), LpstatAnswer::hangs()},
       }) {
    lpstat.answer(c.accepting, c.printers);
    EXPECT_EQ(call().body, values({"/dev/ttyACM0"}, {""})) << c.name;
  }
}

TEST_F(SettingValuesTest, WithoutLpstatOrSettingsTheListingsStandAlone) {
  device("ttyACM3");
  // Without the table there is no configured value to put first, and the attached port is still
  // found.
  sql("DROP TABLE settings");
  EXPECT_EQ(call().body, values({path("ttyACM3")}, {""}));
}

TEST_F(SettingValuesTest, AnUnreadableDeviceFolderAnswers500) {
  const auto folder = dev.path().string();
  // Works because the folder is empty; remove() does not delete a folder with files in it.
  std::filesystem::remove(dev.path());
  // Capturing starts just before the call, so the handler's line is the one expected.
  test::LogCapture log;
  const auto w = call();
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(w.body, R"({"status":"error","error":"read serial ports failed"})"
                    "\n");
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"list serial ports failed: open " + folder + ": no such file or directory"});
}

TEST_F(SettingValuesTest, OnlyGetIsServed) {
  // The lower-case "get" shows that the method is compared with its case.
  for (const auto* method : {"POST", "PUT", "DELETE", "get"}) {
    const auto w = call(method);
    EXPECT_EQ(w.status, 405) << method;
    EXPECT_EQ(w.body, "") << method;
  }
  // A refused method must not start lpstat at all.
  EXPECT_TRUE(lpstat.calls().empty());
}

}  // namespace
}  // namespace tankwright::web::settings
