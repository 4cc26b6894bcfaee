#pragma once

#include <string>

#include <boost/json.hpp>

#include "response/http_response.hpp"
#include "storage/database_fixture.hpp"
#include "web/cylinders/handler.hpp"

namespace tankwright::web::cylinders {

// A cylinder's body that passes every check; tests change one key at a time.
inline boost::json::object validCylinder(std::string serial = "12345") {
  return {{"serial", serial},         {"owner", "Anna Muster"},  {"capacity", 12},
          {"workingPressure", 232},   {"material", "steel"},     {"hydroDue", "2029-05"},
          {"inspectionDue", "2027-11"}, {"oxygenCleanSince", ""}, {"notes", ""}};
}

// The register's handler on a real database in a fresh folder.
class CylindersApiTest : public storage::DatabaseTest {
 protected:
  response::Response call(std::string method, std::string path, std::string query = {}, std::string body = {}) const {
    const request::Request r{.method = std::move(method), .path = path, .raw_query = std::move(query), .headers = {},
                             .body = std::move(body), .address = "192.0.2.7"};
    const auto handler = NewHandler(*store);
    if (path == "/api/cylinders/check") return handler.HandleCheck(r);
    if (path == "/api/cylinders/rules") return handler.HandleRules(r);
    if (path == "/api/cylinders/import") return handler.HandleImport(r);
    return handler.HandleCylinders(r);
  }
  response::Response post(const boost::json::object& body) const {
    return call("POST", "/api/cylinders", {}, boost::json::serialize(body));
  }
  // Adds a cylinder; its id.
  std::string add(const boost::json::object& body) const {
    const auto w = post(body);
    EXPECT_EQ(w.status, 201) << w.body;
    return std::string(boost::json::parse(w.body).at("id").as_string());
  }
  // A refusal's answer; reason is its code and values as the answer writes
  // them ("code":"required","field":"serial"), none for the answers of fixed
  // words.
  static std::string errorBody(std::string_view message, std::string_view reason = {}) {
    std::string text = "{\"status\":\"error\",\"error\":\"" + std::string(message) + "\"";
    if (!reason.empty()) text += "," + std::string(reason);
    return text + "}\n";
  }
};

}  // namespace tankwright::web::cylinders
