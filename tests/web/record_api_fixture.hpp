#pragma once

#include <string>
#include <string_view>

#include <boost/json.hpp>

#include "server_fixture.hpp"

namespace tankwright::web {

// The program's server with the fill book's requests at hand: fills,
// cylinders and signatures made through the API as the page makes them.
class RecordApiTest : public ServerTest {
 protected:
  static boost::json::object fill() {
    return {{"timestamp", 1714566896}, {"helium", 0},  {"oxygen", 32},        {"temperature", 20},
            {"pressure", 1013},        {"tankPressure", 200}, {"mod", 33}, {"blender", "Anna"},
            {"customer", "Bert"}};
  }
  static boost::json::object cylinder(std::string serial) {
    return {{"serial", serial},           {"owner", "Anna Muster"},     {"capacity", 12},
            {"workingPressure", 232},     {"material", "steel"},        {"hydroDue", "2029-05"},
            {"inspectionDue", "2027-11"}, {"oxygenCleanSince", ""},     {"notes", ""}};
  }
  // A signature of a 600 x 200 field, corner to corner.
  static boost::json::object signature(std::string id) {
    using boost::json::array;
    return {{"id", id},     {"name", "Anna Muster"}, {"certification", "PADI 1234"},
            {"width", 600}, {"height", 200},         {"strokes", array{array{array{10, 10}, array{590, 190}}}}};
  }

  HttpResponse send(const std::string& method, const std::string& target, const boost::json::object& body) {
    return request(method, target, boost::json::serialize(body));
  }
  // Saves a fill; its id.
  std::string addFill() {
    const auto res = send("POST", "/api/measurements", fill());
    EXPECT_EQ(res.result_int(), 201) << res.body();
    const std::string location(res[boost::beast::http::field::location]);
    return location.substr(location.find("id=") + 3);
  }
  // Registers a cylinder; its id.
  std::string addCylinder(std::string serial) {
    const auto res = send("POST", "/api/cylinders", cylinder(std::move(serial)));
    EXPECT_EQ(res.result_int(), 201) << res.body();
    return std::string(boost::json::parse(res.body()).at("id").as_string());
  }
  // A refusal's answer; reason is its code and values as the answer writes
  // them ("code":"required","field":"name"), none for the answers of fixed
  // words.
  static std::string errorBody(std::string_view message, std::string_view reason = {}) {
    std::string text = "{\"status\":\"error\",\"error\":\"" + std::string(message) + "\"";
    if (!reason.empty()) text += "," + std::string(reason);
    return text + "}\n";
  }
};

}  // namespace tankwright::web
