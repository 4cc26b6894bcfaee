/*
 * Checks DecodeJSON by reading raw text into one small record that mixes strings, two integer
 * widths, a float and a flag. Tests look either at the refusal or at the fields left behind by
 * decode(). Together they pin how lenient reading is about key case, nulls, unknown keys and text
 * after the value.
 */
#include "web/request/json_body.hpp"

#include <gtest/gtest.h>

namespace tankwright::web::request {
namespace {

struct Record {
  // Optional, so that a null or absent id can be told from an empty string; the plain fields keep
  // their defaults instead.
  std::optional<std::string> id;
  std::int64_t timestamp = 0;
  float oxygen = 0;
  std::int32_t tank = 0;
  std::string blender;
  bool flag = false;
};

std::optional<Record> decode(std::string_view body) {
  Record r;
  const bool ok = DecodeJSON(body, {{"id", &r.id},
                                    {"timestamp", &r.timestamp},
                                    {"oxygen", &r.oxygen},
                                    {"tankPressure", &r.tank},
                                    {"blender", &r.blender},
                                    {"flag", &r.flag}});
  if (!ok) return std::nullopt;
  return r;
}

TEST(DecodeJSON, UnreadableBodies) {
  // Integers must be written as integers: 200.5, 2e2 and even 1.0 are refused, and so is
  // 2147483648, one above the 32-bit maximum. 1e39 is beyond a float's range of about 3.4e38.
  for (const std::string_view body : {
           "", "   ", "{", "nul", "[]", "\"x\"", "5", "true", R"({"tankPressure":200.5})", R"({"tankPressure":2e2})",
           R"({"tankPressure":2147483648})", R"({"tankPressure":"200"})", R"({"id":7})", R"({"timestamp":1.0})",
           R"({"timestamp":99999999999999999999})", R"({"oxygen":"21"})", R"({"oxygen":1e39})", R"({"blender":1})",
           R"({"flag":1})", R"({"blender":{}})", R"({"a":1,})", R"({'a':1})",
       }) {
    EXPECT_FALSE(decode(body)) << body;
  }
}

TEST(DecodeJSON, ReadableBodies) {
  auto r = decode(R"(  {"ID":"7","TimeStamp":-0,"OXYGEN":20.94,"tankpressure":-5,"Blender":"<Ann & Bob>","x":[{"y":1}]} trailing)");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "7");
  EXPECT_EQ(r->timestamp, 0);
  EXPECT_EQ(r->oxygen, 20.94f);
  EXPECT_EQ(r->tank, -5);
  EXPECT_EQ(r->blender, "<Ann & Bob>");

  auto nulls = decode(R"({"id":null,"oxygen":null,"blender":null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->id);
  EXPECT_EQ(nulls->blender, "");

  EXPECT_TRUE(decode("null"));
  EXPECT_TRUE(decode("{}"));
  // A number too small for a float is no error: 1e-50 becomes 0.
  auto tiny = decode(R"({"oxygen":1e-50,"timestamp":9223372036854775807})");
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->oxygen, 0.0f);
  EXPECT_EQ(tiny->timestamp, 9223372036854775807);

  // A later key wins, whatever its case.
  auto twice = decode(R"({"blender":"a","BLENDER":"b"})");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->blender, "b");

  // Broken UTF-8 is read, and repaired, rather than refused.
  auto broken = decode("{\"blender\":\"M\xfcller\"}");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->blender, "M\xEF\xBF\xBDller");
}

TEST(DecodeJSON, DeepNestingIsReadNotCrashed) {
  // The brackets sit under an unknown key, so 5000 levels must be skipped before blender is
  // reached.
  const std::string deep = "{\"x\":" + std::string(5000, '[') + std::string(5000, ']') + ",\"blender\":\"a\"}";
  auto r = decode(deep);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->blender, "a");
  EXPECT_FALSE(decode("{\"x\":" + std::string(200000, '[')));
}

}  // namespace
}  // namespace tankwright::web::request
