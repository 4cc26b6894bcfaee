/*
 * Checks the rules for names and other short texts that are sent with a fill or its signature. A
 * shared table of texts with control characters is put into one field at a time of an otherwise
 * valid request, and the refusal must name that field. Further cases settle which rule answers
 * when a text breaks several. After the refusals the tests look at the stored data, to see that
 * nothing was added or changed, and then send texts that must pass.
 */
#include "record_api_fixture.hpp"

namespace tankwright::web {
namespace {

// Characters that would break a label, a CSV line or an SVG, each inside a
// name.
const struct {
  // Shown in failure messages, since the text itself would not print.
  const char* name;
  // The bytes as sent, in UTF-8: U+0085 is C2 85 and U+FFFF is EF BF BF. The NUL entry needs its
  // length of 5, or the string would end after "An".
  std::string text;
} controls[] = {
    {"NUL", std::string("An\0na", 5)}, {"ESC", "An\x1bna"},         {"tab", "An\tna"},
    {"DEL", "An\x7fna"},               {"U+0085", "An\xc2\x85na"}, {"U+009F", "An\xc2\x9fna"},
    {"U+FFFE", "An\xef\xbf\xbena"},    {"U+FFFF", "An\xef\xbf\xbfna"},
};

// The code of a control character's refusal, and the field it names.
std::string controlIn(const std::string& field) { return R"("code":"control_character","field":")" + field + "\""; }

class TextChecksTest : public RecordApiTest {
 protected:
  // The number of stored fills as the list reports it, which shows whether a refused POST stored
  // something.
  std::int64_t fills() {
    return boost::json::parse(request("GET", "/api/measurements").body()).at("total").as_int64();
  }
};

TEST_F(TextChecksTest, AFillsBlenderAndCustomerRefuseControlCharacters) {
  // The one fill that the corrections below aim at. It is also the 1 that fills() must still
  // answer after the refusals.
  const auto id = addFill();
  for (const std::string field : {"blender", "customer"}) {
    for (const auto& c : controls) {
      auto created = fill();
      created[field] = c.text;
      auto res = send("POST", "/api/measurements", created);
      EXPECT_EQ(res.result_int(), 400) << field << " " << c.name;
      const auto refused = errorBody(field + " contains a control character", controlIn(field));
      EXPECT_EQ(res.body(), refused) << field << " " << c.name;
      // A correction is a full object with valid values, so the control character is the one thing
      // left to refuse. Its error text is the same as for a new fill.
      boost::json::object corrected{{"id", id}, {"tankPressure", 210}, {"mod", 33}, {"blender", "Anna"},
                                    {"customer", "Bert"}};
      corrected[field] = c.text;
      res = send("PUT", "/api/measurements", corrected);
      EXPECT_EQ(res.result_int(), 400) << field << " " << c.name;
      EXPECT_EQ(res.body(), refused) << field << " " << c.name;
    }
  }
  // The checks that were there come first, and the fields keep their order.
  const struct {
    std::string blender;
    std::string customer;
    std::string message;
    std::string reason;  // none for the checks of fixed words
  } order[] = {
      {"", "Be\x1brt", "blender is required", ""},
      {std::string(40, 'x') + '\0', "Bert", "blender must not exceed 40 characters", ""},
      {"An\x1bna", "", "blender contains a control character", controlIn("blender")},
      {"Anna", std::string("\0", 1), "customer contains a control character", controlIn("customer")},
  };
  // 40 letters and a NUL are 41 bytes, so the length rule answers before the control character is
  // looked at. An empty blender is reported before the customer's control character.
  for (const auto& c : order) {
    auto created = fill();
    created["blender"] = c.blender;
    created["customer"] = c.customer;
    EXPECT_EQ(send("POST", "/api/measurements", created).body(), errorBody(c.message, c.reason)) << c.message;
  }
  EXPECT_EQ(fills(), 1);
  // An accepted correction would show up in the history, so an empty list means that none of the
  // PUTs got through.
  EXPECT_EQ(boost::json::parse(request("GET", "/api/measurements/history?id=" + id).body()).at("revisions").as_array().size(),
            0u);
  // Their other rules stay: blanks are a name, and so is any printable text.
  auto blanks = fill();
  blanks["blender"] = "   ";
  blanks["customer"] = "Jörg Müller-Łukasz ☺";
  EXPECT_EQ(send("POST", "/api/measurements", blanks).result_int(), 201);
  EXPECT_EQ(fills(), 2);
}

TEST_F(TextChecksTest, TheSignersNameAndCertificationRefuseControlCharactersAndANameMustShow) {
  const auto id = addFill();
  for (const std::string field : {"name", "certification"}) {
    for (const auto& c : controls) {
      auto body = signature(id);
      body[field] = c.text;
      const auto res = send("POST", "/api/measurements/signature", body);
      EXPECT_EQ(res.result_int(), 400) << field << " " << c.name;
      EXPECT_EQ(res.body(), errorBody(field + " contains a control character", controlIn(field)))
          << field << " " << c.name;
    }
  }
  // White space, zero-width characters and byte-order marks show nothing.
  for (const char* invisible : {"", " \t ", "\xe2\x80\x8b", "\xef\xbb\xbf", "\xc2\xa0\xe2\x80\x83",
                                "\xe2\x80\x8b \xe2\x80\x8d\xe2\x81\xa0"}) {
    // The blank with a tab in it is answered as missing, not as a control character: whether a
    // name shows anything is checked first. The bytes include the zero-width space E2 80 8B, the
    // byte-order mark EF BB BF and the no-break space C2 A0.
    auto body = signature(id);
    body["name"] = invisible;
    const auto res = send("POST", "/api/measurements/signature", body);
    EXPECT_EQ(res.result_int(), 400) << '"' << invisible << '"';
    EXPECT_EQ(res.body(), errorBody("name is required", R"("code":"required","field":"name")"))
        << '"' << invisible << '"';
  }
  // A name too long is that first.
  auto body = signature(id);
  // 42 bytes with an escape character at the end break both rules, and the length is reported.
  body["name"] = std::string(41, 'x') + '\x1b';
  EXPECT_EQ(send("POST", "/api/measurements/signature", body).body(),
            errorBody("name must not exceed 40 characters", R"("code":"too_long","field":"name","max":40)"));

  EXPECT_EQ(request("GET", "/api/measurements/signature?id=" + id).result_int(), 404);  // nothing was signed
  body = signature(id);
  // An invisible character in front is allowed as long as something visible follows. The
  // certification may be empty, unlike the name.
  body["name"] = "\xe2\x80\x8bJörg Müller";
  body["certification"] = "";
  const auto res = send("POST", "/api/measurements/signature", body);
  EXPECT_EQ(res.result_int(), 201) << res.body();
}

}  // namespace
}  // namespace tankwright::web
