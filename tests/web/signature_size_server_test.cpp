/*
 * Checks which signature drawings the server takes, by the size of the field they were drawn in
 * and by how much of the box they fill. Both tests add a new fill per case, change the fixture's
 * valid signature body, post it and compare status and error text. The first keeps the drawing
 * large and varies the field; the second keeps the field valid and varies the strokes.
 */
#include "record_api_fixture.hpp"

namespace tankwright::web {
namespace {

using boost::json::array;

array stroke(std::initializer_list<std::pair<double, double>> points) {
  array out;
  for (const auto& [x, y] : points) out.push_back(array{x, y});
  return out;
}

TEST_F(RecordApiTest, ASignaturesFieldIsOneToTenThousandUnitsEachWay) {
  const struct {
    double width;
    double height;
    std::string message;  // empty: signed
    // Filled just for refusals. A side of zero or less has its own message but the same code, min
    // and max as one that is out of range.
    std::string side;     // the one the refusal names
  } cases[] = {
      {0, 200, "width and height must be positive", "width"},
      {600, -5, "width and height must be positive", "height"},
      {0.5, 200, "width and height must be between 1 and 10000", "width"},
      {600, 0.99, "width and height must be between 1 and 10000", "height"},
      {10001, 200, "width and height must be between 1 and 10000", "width"},
      {600, 1e30, "width and height must be between 1 and 10000", "height"},
      {1, 1, "", ""},
      {10000, 10000, "", ""},
      {1, 10000, "", ""},
  };
  for (const auto& c : cases) {
    const auto id = addFill();
    auto body = signature(id);
    body["width"] = c.width;
    body["height"] = c.height;
    // Corner to corner of whatever field it is.
    body["strokes"] = array{stroke({{0, 0}, {c.width, c.height}})};
    const auto res = send("POST", "/api/measurements/signature", body);
    if (c.message.empty()) {
      EXPECT_EQ(res.result_int(), 201) << c.width << " x " << c.height << ": " << res.body();
    } else {
      // The refusal names one side, so a case has just one bad side and the expected field is
      // unambiguous.
      EXPECT_EQ(res.result_int(), 400) << c.width << " x " << c.height;
      EXPECT_EQ(res.body(),
                errorBody(c.message, R"("code":"out_of_range","field":")" + c.side + R"(","min":1,"max":10000)"))
          << c.width << " x " << c.height;
    }
  }
}

TEST_F(RecordApiTest, ADrawingThatSpansLessThanTenUnitsOfTheBoxIsTooSmall) {
  // A 600 x 200 field goes into the 300 x 100 box at half its size; a
  // 60 x 20 field at five times.
  const struct {
    const char* name;
    double width;
    double height;
    array strokes;
    // True when the server must answer 201. The span is measured over all strokes together and one
    // direction is enough: the two dots lie 40 apart in the field, which is 20 in the box.
    bool taken;
  } cases[] = {
      {"a tap", 600, 200, array{stroke({{300, 100}, {300, 100}})}, false},
      {"a scribble 9.5 wide in the box", 600, 200, array{stroke({{10, 10}, {29, 29}, {10, 29}})}, false},
      {"outside the field, held at its corner", 600, 200, array{stroke({{-50, -50}, {-10, -90}})}, false},
      {"10 across in the box, the least", 600, 200, array{stroke({{10, 10}, {30, 10}})}, true},
      {"10 down in the box", 600, 200, array{stroke({{10, 10}, {10, 30}})}, true},
      {"two dots 20 apart in the box", 600, 200, array{stroke({{10, 10}, {10, 10}}), stroke({{50, 10}})}, true},
      {"10 across in the box from a small field", 60, 20, array{stroke({{10, 10}, {12, 10}})}, true},
      {"9.5 across in the box from a small field", 60, 20, array{stroke({{10, 10}, {11.9, 10}})}, false},
  };
  // The limit applies after scaling: from 10 to 29 is 19 units, at half size 9.5 and refused,
  // while 10 to 12 in the small field is 2 units, at five times exactly 10 and taken. Points
  // outside are moved to the edge first, so the stroke beyond the corner shrinks to one point.
  for (const auto& c : cases) {
    const auto id = addFill();
    auto body = signature(id);
    body["width"] = c.width;
    body["height"] = c.height;
    body["strokes"] = c.strokes;
    const auto res = send("POST", "/api/measurements/signature", body);
    if (c.taken) {
      EXPECT_EQ(res.result_int(), 201) << c.name << ": " << res.body();
    } else {
      EXPECT_EQ(res.result_int(), 400) << c.name;
      EXPECT_EQ(res.body(), errorBody("signature is too small", R"("code":"signature_too_small")")) << c.name;
      // The fill is new, so a signature found here could only come from the refused request.
      EXPECT_EQ(request("GET", "/api/measurements/signature?id=" + id).result_int(), 404) << c.name;
    }
  }
}

}  // namespace
}  // namespace tankwright::web
