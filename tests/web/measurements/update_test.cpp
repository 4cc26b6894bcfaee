/*
 * Sends corrections of a stored entry by PUT and checks the answer, the entry in the store and the
 * number of change signals. SetUp creates entry 1 and keeps a copy, so each test can compare the
 * whole entry and not just the fields it sent. Accepted corrections signal once each; refused and
 * failed ones leave both entry and count alone.
 */
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "web/measurements/api_fixture.hpp"

namespace tankwright::web::measurements {
namespace {

// A correction of the stored entry 1.
Body correction() {
  // Values are raw JSON text, so strings bring their own quotes. That lets a test send a bare 1 or
  // null where a string belongs.
  return Body()
      .set("id", "\"1\"")
      .set("tankPressure", "230")
      .set("mod", "40")
      .set("blender", "\"Carla\"")
      .set("customer", "\"Dora\"");
}

class UpdateTest : public MeasurementsApiTest {
 protected:
  void SetUp() override {
    MeasurementsApiTest::SetUp();
    ASSERT_EQ(call("POST", Body().json()).status, 201);
    // Both the read and the entry inside it are unwrapped unchecked, which relies on the POST
    // above having succeeded.
    original = **store->fills().GetMeasurement("1");
    // Takes the signal count and drops it, so that tests see only the signals of their own
    // requests.
    signals();
  }

  storage::Measurement original;
};

TEST_F(UpdateTest, ChangesOnlyTheFourUserFields) {
  // The measured values sent here are far out of range, yet the answer is 200: a correction
  // ignores them instead of checking them.
  const auto w = call("PUT", correction()
                                 .set("timestamp", "-5")
                                 .set("oxygen", "500")
                                 .set("helium", "-3")
                                 .set("temperature", "1e30")
                                 .set("pressure", "0")
                                 .json());
  EXPECT_EQ(w.status, 200);
  EXPECT_EQ(w.body, "{\"status\":\"ok\"}\n");
  auto expected = original;
  expected.TankPressure = 230;
  expected.Mod = 40;
  expected.Blender = "Carla";
  expected.Customer = "Dora";
  // Compares the complete entry, so a measured value that slipped through would show.
  EXPECT_EQ(**store->fills().GetMeasurement("1"), expected);
  EXPECT_EQ(signals(), 1);
}

TEST_F(UpdateTest, ChecksTheIdFirstThenTheFourFields) {
  const std::string idRequired = "id required for update";
  // Several bodies have two faults, and the message shows which check comes first: id, tank
  // pressure, mod, blender, customer. The name limit counts UTF-8 bytes: 21 times "ä" is 42 bytes
  // and refused. A body of plain null is treated as one without an id.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Body().set("tankPressure", "0").set("blender", "\"\"").json(), idRequired},
      {correction().set("id", "\"\"").set("mod", "0").json(), idRequired},
      {correction().set("id", "null").json(), idRequired},
      {"null", idRequired},
      {correction().set("tankPressure", "0").set("mod", "0").json(), "tank pressure must be between 1 and 350"},
      {correction().set("tankPressure", "351").json(), "tank pressure must be between 1 and 350"},
      {correction().set("mod", "151").set("blender", "\"\"").json(), "mod must be between 6 and 150"},
      {correction().set("blender", "\"\"").json(), "blender is required"},
      {correction().set("blender", quoted(repeat("ä", 21))).json(), "blender must not exceed 40 characters"},
      {correction().set("customer", "\"\"").json(), "customer is required"},
      {correction().set("customer", quoted(repeat("c", 41))).json(), "customer must not exceed 40 characters"},
      {correction().set("id", "1").json(), "invalid json"},
      {correction().set("mod", "40.5").json(), "invalid json"},
      {"", "invalid json"},
      // Checked before the entry is looked for.
      {correction().set("id", "\"9999\"").set("mod", "5").json(), "mod must be between 6 and 150"},
  };
  for (const auto& [body, message] : cases) {
    const auto w = call("PUT", body);
    EXPECT_EQ(w.status, 400) << body;
    EXPECT_EQ(w.body, errorBody(message)) << body;
  }
  EXPECT_EQ(**store->fills().GetMeasurement("1"), original);
  EXPECT_EQ(signals(), 0);
}

TEST_F(UpdateTest, BoundaryValuesAreAccepted) {
  // Lowest values, highest values, and names of exactly 40 bytes, once as 40 letters and once as
  // 20 two-byte ones.
  for (const auto& body :
       {correction().set("tankPressure", "1").set("mod", "6").json(),
        correction().set("tankPressure", "350").set("mod", "150").json(),
        correction().set("blender", quoted(repeat("a", 40))).set("customer", quoted(repeat("ä", 20))).json()}) {
    EXPECT_EQ(call("PUT", body).status, 200) << body;
  }
  EXPECT_EQ((*store->fills().GetMeasurement("1"))->Customer, repeat("ä", 20));
  // One signal for each accepted correction.
  EXPECT_EQ(signals(), 3);
}

TEST_F(UpdateTest, AnUnknownIdIsNotFoundAndSignalsNothing) {
  // An id that is not a positive number is answered as not found, like an unused one, and not as a
  // bad request.
  for (const auto* id : {"9999", "abc", "0", "-1"}) {
    const auto w = call("PUT", correction().set("id", quoted(id)).json());
    EXPECT_EQ(w.status, 404) << id;
    EXPECT_EQ(w.body, errorBody("measurement not found", R"("code":"measurement_not_found")")) << id;
  }
  EXPECT_EQ(signals(), 0);
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(**store->fills().GetMeasurement("1"), original);
}

TEST_F(UpdateTest, AFailingStoreAnswers500AndSignalsNothing) {
  // The trigger lets the entry be found but makes the UPDATE itself fail.
  sql("CREATE TRIGGER no_update BEFORE UPDATE ON measurements BEGIN SELECT RAISE(ABORT, 'log is read-only'); END");
  test::LogCapture log;
  auto w = call("PUT", correction().json());
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(w.body, errorBody("update failed"));
  // SQLite's reason goes to the log only; the client gets the general message. Comparing the whole
  // list also rules out further lines.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"update failed: log is read-only"});

  // The entry cannot even be looked for.
  sql("DROP TABLE measurements");
  // Forgets the first failure's line, so the next comparison sees only the second.
  log.clear();
  w = call("PUT", correction().json());
  // A failed lookup must not be mistaken for an unknown id, which would be 404.
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(w.body, errorBody("update failed"));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"update failed: no such table: measurements"});
  EXPECT_EQ(signals(), 0);
}

}  // namespace
}  // namespace tankwright::web::measurements
