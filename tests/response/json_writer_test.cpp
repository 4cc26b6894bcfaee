/*
 * Pins down the exact JSON text: how floats and strings are written, how JsonWriter nests objects
 * and arrays, and what WriteJSON leaves in a Response. The comparisons are byte for byte, so a
 * change in spacing, escaping or number format shows up here.
 */
#include "response/json_writer.hpp"

#include <gtest/gtest.h>

#include "response/write_json.hpp"

namespace tankwright::response {
namespace {

TEST(JsonWriter, FloatsGetTheShortestThirtyTwoBitText) {
  // The text is the shortest that reads back as the same float, so 20.9f and 20.899999618530273f,
  // which are one value, both give 20.9. Exponents appear only at the extremes: 1.5e-6 is written
  // out, 1e-7 is not.
  const struct {
    float in;
    std::string_view out;
  } cases[] = {
      {20.9f, "20.9"},     {20.899999618530273f, "20.9"}, {35.0f, "35"},       {0.0f, "0"},
      {-0.0f, "-0"},       {1019.4f, "1019.4"},           {1000000.0f, "1000000"}, {0.1f, "0.1"},
      {1e-7f, "1e-7"},     {1.5e-6f, "0.0000015"},        {1e21f, "1e+21"},    {3.4028235e38f, "3.4028235e+38"},
      {-8.25f, "-8.25"},   {16777216.0f, "16777216"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_float32(c.in), c.out) << c.out;
}

TEST(JsonWriter, StringsEscapeOnlyWhatJsonNeeds) {
  // Each invalid UTF-8 byte here becomes U+FFFD, and U+2028 is escaped although it is valid. The
  // control characters carry an explicit length because the NUL would otherwise end the literal.
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"Dive & Co <Müller>", R"("Dive & Co <Müller>")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string_view("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"\xff ok \xc3", "\"\xEF\xBF\xBD ok \xEF\xBF\xBD\""},
      {"\xe2\x80\xa8", R"("\u2028")"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

TEST(WriteJSON, CompactBodyWithLineFeedAndContentType) {
  Response w;
  // Set beforehand to show that WriteJSON replaces the header instead of adding a second one.
  w.set_header("Content-Type", "text/plain");
  WriteJSON(w, 400, StatusResponse{"error", "invalid json"});
  EXPECT_EQ(w.status, 400);
  EXPECT_EQ(w.body, "{\"status\":\"error\",\"error\":\"invalid json\"}\n");
  ASSERT_EQ(w.headers.size(), 1u);
  EXPECT_EQ(*w.header("content-type"), "application/json");

  JsonWriter nested;
  // The caller only pairs begin with end and key with value; commas and colons come from the
  // writer.
  nested.begin_object().key("items").begin_array();
  nested.begin_object().key("a").value(std::int64_t{1}).end_object();
  nested.begin_object().key("b").null().end_object();
  nested.end_array().key("total").value(std::int32_t{2}).key("ok").value(true).end_object();
  EXPECT_EQ(nested.text(), R"({"items":[{"a":1},{"b":null}],"total":2,"ok":true})");
}

}  // namespace
}  // namespace tankwright::response
