#include <functional>

#include "record_api_fixture.hpp"

namespace tankwright::web {
namespace {

// A query value with every byte but letters and digits escaped: a "+" stays
// a plus and a blank a blank.
std::string escaped(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += c;
    } else {
      out += '%';
      out += hex[static_cast<unsigned char>(c) >> 4];
      out += hex[static_cast<unsigned char>(c) & 15];
    }
  }
  return out;
}

TEST_F(RecordApiTest, AnIdIsDigitsWithoutSignBlanksOrLeadingZerosOnEveryEndpointThatTakesOne) {
  const auto fillId = addFill();
  const auto cylinderId = addCylinder("ZR-4711");
  struct Endpoint {
    std::string name;
    std::string id;  // of the row it is tried on
    std::function<HttpResponse(const std::string& id)> send;
    std::string emptyMessage;  // an empty id where the body requires one says so
    int status;                // what the row's own id answers
  };
  const std::string invalid = "id must be an id";
  const std::string notAnId = R"("code":"invalid_id","field":"id")";
  const Endpoint endpoints[] = {
      {"sign", fillId, [&](const std::string& id) { return send("POST", "/api/measurements/signature", signature(id)); },
       "id is required", 201},
      {"signature", fillId,
       [&](const std::string& id) { return request("GET", "/api/measurements/signature?id=" + escaped(id)); }, invalid,
       200},
      {"history", fillId,
       [&](const std::string& id) { return request("GET", "/api/measurements/history?id=" + escaped(id)); }, invalid,
       200},
      {"cylinder", cylinderId, [&](const std::string& id) { return request("GET", "/api/cylinders?id=" + escaped(id)); },
       invalid, 200},
      {"cylinder change", cylinderId,
       [&](const std::string& id) {
         auto body = cylinder("ZR-4712");
         body["id"] = id;
         return send("PUT", "/api/cylinders", body);
       },
       "id required for update", 200},
      {"check", cylinderId,
       [&](const std::string& id) {
         return request("GET", "/api/cylinders/check?id=" + escaped(id) + "&oxygen=32&tankPressure=200");
       },
       invalid, 200},
  };
  for (const auto& endpoint : endpoints) {
    const auto& own = endpoint.id;
    // The row's own id in other spellings must not find it.
    for (const auto& id : {std::string("020574"), std::string("+20575"), std::string(" 20576"), std::string("x"),
                           std::string("0"), std::string("-1"), std::string("1e3"), std::string("0x1"),
                           std::string("99999999999999999999"), "0" + own, "+" + own, " " + own, own + " ",
                           own + ".0"}) {
      const auto res = endpoint.send(id);
      EXPECT_EQ(res.result_int(), 400) << endpoint.name << " \"" << id << '"';
      EXPECT_EQ(res.body(), errorBody(invalid, notAnId)) << endpoint.name << " \"" << id << '"';
    }
    const auto empty = endpoint.send("");
    EXPECT_EQ(empty.result_int(), 400) << endpoint.name;
    EXPECT_EQ(empty.body(),
              errorBody(endpoint.emptyMessage, endpoint.emptyMessage == invalid ? notAnId : R"("code":"required","field":"id")"))
        << endpoint.name;
  }
  // Nothing above was signed or changed: the own ids do it now, once.
  for (const auto& endpoint : endpoints) {
    const auto res = endpoint.send(endpoint.id);
    EXPECT_EQ(res.result_int(), endpoint.status) << endpoint.name << ": " << res.body();
  }
  const auto history = boost::json::parse(request("GET", "/api/measurements/history?id=" + fillId).body());
  EXPECT_EQ(history.at("revisions").as_array().size(), 0u);
  EXPECT_EQ(boost::json::parse(request("GET", "/api/cylinders?id=" + cylinderId).body()).at("serial"), "ZR-4712");
}

}  // namespace
}  // namespace tankwright::web
