/*
 * Checks the settings endpoint by calling its handler directly, without a server. A request goes
 * through call() to a handler built on the fixture's store, and the answer's status, headers and
 * body are compared as exact text. What a save left behind is then read back with a GET, and
 * restarts() counts the restart requests it queued. The store is the state that the calls of one
 * test share, so the order of saves, reads and counts matters.
 */
#include <gtest/gtest.h>

#include "storage/database_fixture.hpp"
#include "support/log_capture.hpp"
#include "web/settings/handler.hpp"

namespace tankwright::web::settings {
namespace {

const std::string freshSettings =
    R"({"language":"de","serialPort":"/dev/ttyACM0","printer":"","printerFooter":"","labelWidth":100,)"
    R"("labelHeight":160,"labelOrientation":"","defaultBlender":"","defaultPO2":0})"
    "\n";

// The message goes into the JSON as it is, without escaping, so it must hold no quotes or
// backslashes.
std::string errorBody(const std::string& message) { return R"({"status":"error","error":")" + message + "\"}\n"; }

// A valid save, with room for one or two changed keys.
std::string body(const std::string& extra = {}) {
  // A key in extra that the fixed part already has appears twice in the text, and the later one
  // counts: with an extra labelWidth of 0 the save is checked for 0, not 62.
  return R"({"language":"en","serialPort":"/dev/ttyUSB0","printer":"Zebra","printerFooter":"Dive & Co <Nord>",)"
         R"("labelWidth":62,"labelHeight":29,"defaultBlender":"Anna")" +
         (extra.empty() ? "" : "," + extra) + "}";
}

class SettingsTest : public storage::DatabaseTest {
 protected:
  response::Response call(const std::string& method, const std::string& body = {}) const {
    const request::Request r{.method = method, .path = "/api/settings", .raw_query = {}, .headers = {}, .body = body, .address = "192.0.2.7"};
    return NewHandler(*store).HandleSettings(r);
  }
  // Restart requests waiting for the serial controller.
  int restarts() {
    // Counting empties the channel: try_receive takes one waiting message per round and returns
    // false when none is left. A second call therefore counts what was requested since the first.
    int count = 0;
    while (store->RestartChan().try_receive([&](boost::system::error_code) { ++count; })) {
    }
    return count;
  }
};

TEST_F(SettingsTest, AFreshDatabaseAnswersTheDefaultsInKeyOrder) {
  const auto w = call("GET");
  EXPECT_EQ(w.status, 200);
  ASSERT_NE(w.header("Content-Type"), nullptr);
  EXPECT_EQ(*w.header("Content-Type"), "application/json");
  EXPECT_EQ(w.body, freshSettings);
}

TEST_F(SettingsTest, PutAndPostSaveTheSevenStoredKeys) {
  for (const auto* method : {"PUT", "POST"}) {
    // labelOrientation and defaultPO2 are sent but not stored: the GET below still answers an
    // empty string and 0 for them.
    const auto w = call(method, body(R"("labelOrientation":"landscape","defaultPO2":1.6)"));
    EXPECT_EQ(w.status, 200) << method;
    EXPECT_EQ(w.body, "{\"status\":\"ok\"}\n") << method;
    EXPECT_EQ(call("GET").body,
              R"({"language":"en","serialPort":"/dev/ttyUSB0","printer":"Zebra","printerFooter":"Dive & Co <Nord>",)"
              R"("labelWidth":62,"labelHeight":29,"labelOrientation":"","defaultBlender":"Anna","defaultPO2":0})"
              "\n")
        << method;
    EXPECT_EQ(restarts(), 1) << method;
    // So that the next save has something to change.
    sql("UPDATE settings SET value = 'de' WHERE key = 'language'");
  }
}

// A request with several faults is answered for the first of language, serial port, width and
// height. The text null counts as an object without keys, while a wrong type is already a parse
// error. 39 letters and one ä make 41 bytes, so the blender's limit counts bytes, not letters.
// 2147483648 is one more than a 32-bit int holds.
TEST_F(SettingsTest, ChecksInOrderAndStoresNothingOnFailure) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"serialPort":"","labelWidth":0})", "language is required for update"},
      {"null", "language is required for update"},
      {R"({"language":"x","labelWidth":0})", "serial port is required for update"},
      {body(R"("labelWidth":0,"labelHeight":0)"), "label width must be positive"},
      {body(R"("labelWidth":-62)"), "label width must be positive"},
      {body(R"("labelHeight":0)"), "label height must be positive"},
      {body(R"("defaultBlender":")" + std::string(41, 'a') + "\""), "default blender must not exceed 40 characters"},
      {body(R"("defaultBlender":")" + std::string(39, 'a') + "ä\""), "default blender must not exceed 40 characters"},
      {body(R"("labelWidth":"62")"), "invalid json"},
      {body(R"("labelWidth":62.5)"), "invalid json"},
      {body(R"("labelHeight":2147483648)"), "invalid json"},
      {body(R"("defaultPO2":"1.4")"), "invalid json"},
      {body(R"("printer":null,"language":7)"), "invalid json"},
      {"", "invalid json"},
      {"[]", "invalid json"},
  };
  for (const auto& [request, message] : cases) {
    const auto w = call("PUT", request);
    EXPECT_EQ(w.status, 400) << request;
    EXPECT_EQ(w.body, errorBody(message)) << request;
  }
  // One look after the loop is enough: a value or restart request left by one of the refused saves
  // would still be there.
  EXPECT_EQ(call("GET").body, freshSettings);
  EXPECT_EQ(restarts(), 0);
}

TEST_F(SettingsTest, AcceptsWhatIsNotChecked) {
  for (const auto& request : {
           body(R"("defaultBlender":")" + std::string(40, 'a') + "\""),
           body(R"("defaultBlender":")" + std::string(38, 'a') + "ä\""),
           body(R"("printer":"","printerFooter":"","defaultBlender":"","labelWidth":1,"labelHeight":2147483647)"),
           body(R"("language":" ","LANGUAGE":"klingon","defaultpo2":-3)"),
       }) {
    EXPECT_EQ(call("PUT", request).status, 200) << request;
  }
  // This is what the last request stored. Keys match whatever their case and the later one wins,
  // so LANGUAGE replaces the blank language, while defaultpo2 is dropped like its usual spelling.
  EXPECT_EQ(call("GET").body,
            R"({"language":"klingon","serialPort":"/dev/ttyUSB0","printer":"Zebra","printerFooter":"Dive & Co <Nord>",)"
            R"("labelWidth":62,"labelHeight":29,"labelOrientation":"","defaultBlender":"Anna","defaultPO2":0})"
            "\n");
}

TEST_F(SettingsTest, EverySaveRequestsARestartButOnlyOneWaits) {
  ASSERT_EQ(call("PUT", body()).status, 200);
  EXPECT_EQ(restarts(), 1);
  // Only the printer changes: the serial controller decides that nothing restarts.
  ASSERT_EQ(call("PUT", body(R"("printer":"Brother")")).status, 200);
  // The request of the save before has not been taken yet, so this save adds no second one.
  ASSERT_EQ(call("POST", body(R"("printer":"Zebra")")).status, 200);
  EXPECT_EQ(restarts(), 1);
}

TEST_F(SettingsTest, AFailingSaveIsABadRequestWithoutRestart) {
  // RAISE(ABORT) undoes just the failing statement. That the GET at the end still answers the
  // defaults shows that no other key of the save was kept either.
  sql("CREATE TRIGGER frozen BEFORE UPDATE ON settings WHEN NEW.key = 'printer' "
      "BEGIN SELECT RAISE(ABORT, 'settings are frozen'); END");
  test::LogCapture log;
  const auto w = call("PUT", body());
  EXPECT_EQ(w.status, 400);
  EXPECT_EQ(w.body, errorBody("Could not save settings"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(restarts(), 0);
  EXPECT_EQ(call("GET").body, freshSettings);
}

TEST_F(SettingsTest, AFailingReadAnswers500) {
  sql("DROP TABLE settings");
  const auto w = call("GET");
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(w.body, errorBody("read failed"));
}

TEST_F(SettingsTest, OtherMethodsAnswer405WithNothing) {
  // Method names are matched with their case: get and put are refused although GET and PUT are
  // served.
  for (const auto* method : {"DELETE", "PATCH", "HEAD", "get", "put"}) {
    const auto w = call(method, body());
    EXPECT_EQ(w.status, 405) << method;
    EXPECT_EQ(w.body, "") << method;
    EXPECT_EQ(w.header("Content-Type"), nullptr) << method;
  }
  EXPECT_EQ(restarts(), 0);
}

}  // namespace
}  // namespace tankwright::web::settings
