/*
 * Sends POST requests to the measurements handler over a real database and checks the answer, the
 * stored entries and the live-update signals they leave behind. Test bodies start from a valid
 * entry and change or drop single fields, so an expected refusal can be traced to that change.
 * Tables of cases cover the validation rules and the JSON reader, and the later tests follow
 * single requests through the store, the list answer and the log. The fixture keeps one handler
 * and one database for a whole test, so entry counts and ids build up from request to request.
 */
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "web/measurements/api_fixture.hpp"

namespace tankwright::web::measurements {
namespace {

using CreateTest = MeasurementsApiTest;

struct Case {
  std::string name;
  std::string body;
  // With an empty message the case must be stored and answered with 201; any other text must come
  // back word for word in a 400.
  std::string message;  // empty: stored
};

// Each rule at its edges, in table order; a refused entry leaves the log as it was.
TEST_F(CreateTest, ValidationAtTheBoundaries) {
  const std::string tsRange = "timestamp must be between 1970 and 2100";
  const std::string oxygen = "oxygen must be between 0 and 100";
  const std::string helium = "helium must be between 0 and 100";
  const std::string sum = "oxygen + helium cannot exceed 100%";
  const std::string temperature = "temperature must be between -50 and 100";
  const std::string pressure = "pressure must be between 0 and 10000";
  const std::string tank = "tank pressure must be between 1 and 350";
  const std::string mod = "mod must be between 6 and 150";
  // The base entry has 35 % helium, so the oxygen 100 cases set helium to 0 to stay clear of the
  // sum rule. Helium 100.5 beside oxygen 21 breaks two rules and expects the helium message:
  // single ranges come before the sum. 100.000001 passes because the nearest 32-bit float is
  // exactly 100, while 100.01 stays above it. Names are measured in UTF-8 bytes: "ä" takes two, so
  // 20 of them fill the 40 bytes and 21 are too many. Blanks are not trimmed, so a name of three
  // blanks counts as given.
  const std::vector<Case> cases = {
      {"valid", Body().json(), ""},
      {"timestamp missing", Body().without("timestamp").json(), "timestamp is required"},
      {"timestamp 0", Body().set("timestamp", "0").json(), "timestamp is required"},
      {"timestamp 2100-01-01", Body().set("timestamp", "4102444800").json(), ""},
      {"timestamp a second later", Body().set("timestamp", "4102444801").json(), tsRange},
      {"timestamp negative", Body().set("timestamp", "-1").json(), tsRange},
      {"timestamp in milliseconds", Body().set("timestamp", "1700000000000").json(), tsRange},
      {"oxygen 0", Body().set("oxygen", "0").set("helium", "0").json(), oxygen},
      {"oxygen negative", Body().set("oxygen", "-1").json(), oxygen},
      {"oxygen 100", Body().set("oxygen", "100").set("helium", "0").json(), ""},
      {"oxygen 100 as a 32-bit float", Body().set("oxygen", "100.000001").set("helium", "0").json(), ""},
      {"oxygen above 100", Body().set("oxygen", "100.01").set("helium", "0").json(), oxygen},
      {"helium 0", Body().set("helium", "0").json(), ""},
      {"helium negative", Body().set("helium", "-0.1").json(), helium},
      {"helium above 100", Body().set("helium", "100.5").json(), helium},
      {"oxygen 60 + helium 40", Body().set("oxygen", "60").set("helium", "40").json(), ""},
      {"oxygen 60.5 + helium 40", Body().set("oxygen", "60.5").set("helium", "40").json(), sum},
      {"temperature -50", Body().set("temperature", "-50").json(), ""},
      {"temperature below -50", Body().set("temperature", "-50.1").json(), temperature},
      {"temperature 100", Body().set("temperature", "100").json(), ""},
      {"temperature above 100", Body().set("temperature", "100.1").json(), temperature},
      {"pressure 0", Body().set("pressure", "0").json(), pressure},
      {"pressure 10000", Body().set("pressure", "10000").json(), ""},
      {"pressure above 10000", Body().set("pressure", "10000.5").json(), pressure},
      {"tank pressure 0", Body().set("tankPressure", "0").json(), tank},
      {"tank pressure 1", Body().set("tankPressure", "1").json(), ""},
      {"tank pressure 350", Body().set("tankPressure", "350").json(), ""},
      {"tank pressure 351", Body().set("tankPressure", "351").json(), tank},
      {"mod 5", Body().set("mod", "5").json(), mod},
      {"mod 6", Body().set("mod", "6").json(), ""},
      {"mod 150", Body().set("mod", "150").json(), ""},
      {"mod 151", Body().set("mod", "151").json(), mod},
      {"blender empty", Body().set("blender", "\"\"").json(), "blender is required"},
      {"blender of blanks", Body().set("blender", "\"   \"").json(), ""},
      {"blender 40 bytes", Body().set("blender", quoted(repeat("a", 40))).json(), ""},
      {"blender 20 umlauts", Body().set("blender", quoted(repeat("ä", 20))).json(), ""},
      {"blender 41 bytes", Body().set("blender", quoted(repeat("a", 41))).json(),
       "blender must not exceed 40 characters"},
      {"blender 21 umlauts", Body().set("blender", quoted(repeat("ä", 21))).json(),
       "blender must not exceed 40 characters"},
      {"customer missing", Body().without("customer").json(), "customer is required"},
      {"customer 40 bytes", Body().set("customer", quoted(repeat("b", 40))).json(), ""},
      {"customer 41 bytes", Body().set("customer", quoted(repeat("b", 41))).json(),
       "customer must not exceed 40 characters"},
      {"customer 21 umlauts", Body().set("customer", quoted(repeat("ä", 21))).json(),
       "customer must not exceed 40 characters"},
      {"only the first fault", Body().set("timestamp", "-5").set("blender", "\"\"").set("mod", "0").json(), tsRange},
      {"gas before names", Body().set("oxygen", "0").set("customer", "\"\"").json(), oxygen},
  };
  // Grows with each accepted case and is compared after every request, so a refused entry that was
  // stored anyway shows up at its own case.
  std::int64_t stored = 0;
  for (const auto& c : cases) {
    const auto w = call("POST", c.body);
    if (c.message.empty()) {
      ++stored;
      EXPECT_EQ(w.status, 201) << c.name;
      EXPECT_EQ(w.body, "{\"status\":\"ok\"}\n") << c.name;
    } else {
      EXPECT_EQ(w.status, 400) << c.name;
      EXPECT_EQ(w.body, errorBody(c.message)) << c.name;
    }
    // Stops the test here if the header is absent, since the next line dereferences the pointer.
    ASSERT_NE(w.header("Content-Type"), nullptr);
    EXPECT_EQ(*w.header("Content-Type"), "application/json");
    EXPECT_EQ(entries(), stored) << c.name;
  }
}

TEST_F(CreateTest, UnreadableBodies) {
  // 2147483648 is 2^31, one more than a signed 32-bit integer holds. A field of the wrong type
  // fails the whole body, so these answers name no field. A body of null does parse, as an entry
  // with no fields set, and fails at the first rule, the timestamp. "Blender" differs from
  // "blender" in case alone, so its empty value replaces "Anna" and the name counts as missing.
  const std::vector<Case> cases = {
      {"fraction for an integer", Body().set("tankPressure", "200.5").json(), "invalid json"},
      {"exponent for an integer", Body().set("mod", "3e1").json(), "invalid json"},
      {"id as a number", Body().set("id", "7").json(), "invalid json"},
      {"number as text", Body().set("timestamp", "\"1700000000\"").json(), "invalid json"},
      {"beyond 32 bits", Body().set("tankPressure", "2147483648").json(), "invalid json"},
      {"empty body", "", "invalid json"},
      {"malformed", "{\"timestamp\":", "invalid json"},
      {"an array", "[" + Body().json() + "]", "invalid json"},
      {"nested too deep", std::string(100000, '['), "invalid json"},
      {"null body", "null", "timestamp is required"},
      {"a later duplicate wins", Body().set("Blender", "\"\"").json(), "blender is required"},
  };
  for (const auto& c : cases) {
    const auto w = call("POST", c.body);
    EXPECT_EQ(w.status, 400) << c.name;
    EXPECT_EQ(w.body, errorBody(c.message)) << c.name;
  }
  // Checked once after the loop, as no case in this table may store or signal anything.
  EXPECT_EQ(entries(), 0);
  EXPECT_EQ(signals(), 0);
}

TEST_F(CreateTest, ReadsOnlyWhatItNeeds) {
  // Balanced brackets 5000 deep, placed under a key the handler does not know. They must be
  // skipped without an error, unlike the 100000 unclosed ones in UnreadableBodies.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  // Three liberties the reader grants: text after the closing brace is ignored, keys match in any
  // case, and unknown keys or a null id do no harm.
  for (const std::string& body : {
           Body().json() + " trailing garbage {",
           std::string("{\"TIMESTAMP\":1700000000,\"Helium\":35,\"OXYGEN\":21,\"temperature\":20.5,\"pressure\":1013,"
                       "\"tankpressure\":200,\"MOD\":33,\"blender\":\"Anna\",\"customer\":\"Bert\"}"),
           Body().set("unknown", deep).set("id", "null").json(),
       }) {
    // The cut keeps a failure message readable, as the last body holds 10000 brackets.
    EXPECT_EQ(call("POST", body).status, 201) << body.substr(0, 120);
  }
  EXPECT_EQ(entries(), 3);
}

// An id sent as text parses, unlike a number, but has no effect: the second entry gets id 2
// although its body says "1".
TEST_F(CreateTest, AnIdInTheBodyNeverTouchesThatEntry) {
  ASSERT_EQ(call("POST", Body().set("blender", "\"First\"").json()).status, 201);
  ASSERT_EQ(
      call("POST", Body().set("id", "\"1\"").set("blender", "\"Second\"").set("timestamp", "1700000001").json()).status,
      201);
  const auto first = store->fills().GetMeasurement("1");
  // There are two layers to check before the entry may be read: the outer one says whether the
  // lookup worked, the inner one whether it found an entry.
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->Blender, "First");
  const auto second = store->fills().GetMeasurement("2");
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->Blender, "Second");
}

// 20.94 goes down to 20.9. 35.05 has no exact 32-bit float; the nearest is about 35.0499992, just
// under the half, so it comes back as 35. 1013.25 is exact and its half goes up, to 1013.3.
TEST_F(CreateTest, StoresTheReadingAsSentRoundedToOneDecimal) {
  ASSERT_EQ(call("POST", Body()
                             .set("oxygen", "20.94")
                             .set("helium", "35.05")
                             .set("pressure", "1013.25")
                             .set("blender", quoted("<Ann & Bob>"))
                             .set("customer", quoted("Müller"))
                             .json())
                .status,
            201);
  // Comparing the whole body also pins the order of the fields, whole numbers without a decimal
  // point, and "<", "&", ">" and "ü" written unescaped.
  EXPECT_EQ(list("").body,
            R"({"items":[{"id":"1","timestamp":1700000000,"helium":35,"oxygen":20.9,"temperature":20.5,)"
            R"("pressure":1013.3,"tankPressure":200,"mod":33,"blender":"<Ann & Bob>","customer":"Müller"}],"total":1})"
            "\n");
}

TEST_F(CreateTest, EveryStoredEntrySignalsOnceAndNothingElseDoes) {
  EXPECT_EQ(call("POST", Body().json()).status, 201);
  // Each look at signals() starts a new count, so the next one expects 2 for the two saves since,
  // not 3.
  EXPECT_EQ(signals(), 1);
  EXPECT_EQ(call("POST", Body().json()).status, 201);
  EXPECT_EQ(call("POST", Body().json()).status, 201);
  EXPECT_EQ(signals(), 2);
  // A failed rule, an unreadable body and a read follow in a row; one look at the end covers all
  // three.
  EXPECT_EQ(call("POST", Body().set("mod", "0").json()).status, 400);
  EXPECT_EQ(call("POST", "").status, 400);
  EXPECT_EQ(list("").status, 200);
  EXPECT_EQ(signals(), 0);
}

TEST_F(CreateTest, AFailingStoreAnswers500AndSignalsNothing) {
  // The trigger makes inserts fail while the table stays in place. Its text becomes the database's
  // error message, which must reach the log but not the client, who gets the fixed words "persist
  // failed".
  sql("CREATE TRIGGER no_insert BEFORE INSERT ON measurements BEGIN SELECT RAISE(ABORT, 'log is read-only'); END");
  test::LogCapture log;
  const auto w = call("POST", Body().json());
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(w.body, errorBody("persist failed"));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"persist failed: log is read-only"});
  EXPECT_EQ(signals(), 0);
}

TEST_F(CreateTest, OtherMethodsAnswer405WithNothing) {
  // Method names are matched by case, so "get" and "post" are refused like unknown ones, and HEAD
  // is not treated as a GET.
  for (const auto* method : {"DELETE", "PATCH", "HEAD", "OPTIONS", "get", "post"}) {
    const auto w = call(method, Body().json());
    EXPECT_EQ(w.status, 405) << method;
    EXPECT_EQ(w.body, "") << method;
    EXPECT_EQ(w.header("Content-Type"), nullptr) << method;
  }
  EXPECT_EQ(entries(), 0);
}

}  // namespace
}  // namespace tankwright::web::measurements
