#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "response/http_response.hpp"
#include "storage/database_fixture.hpp"
#include "web/measurements/handler.hpp"

namespace tankwright::web::measurements {

// A valid new entry as raw JSON values; cases change one field at a time.
class Body {
 public:
  Body set(const std::string& key, std::string raw) &&;
  Body without(const std::string& key) &&;
  std::string json() const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_ = {
      {"timestamp", "1700000000"}, {"helium", "35"},        {"oxygen", "21"}, {"temperature", "20.5"},
      {"pressure", "1013"},        {"tankPressure", "200"}, {"mod", "33"},    {"blender", "\"Anna\""},
      {"customer", "\"Bert\""},
  };
};

std::string quoted(const std::string& text);
std::string repeat(const std::string& text, int times);
// The body of an error answer; reason is its code and values as the answer
// writes them ("code":"already_signed"), none for the answers of fixed words.
std::string errorBody(const std::string& message, const std::string& reason = {});

// The handler on a real database in a fresh folder, with a live-update
// subscriber on the hub as a WebSocket connection would have.
class MeasurementsApiTest : public storage::DatabaseTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  response::Response call(const std::string& method, const std::string& body = {}, const std::string& query = {}) const;
  response::Response list(const std::string& query) const { return call("GET", {}, query); }
  // Log-change signals received since the last look.
  int signals() const;
  std::int64_t entries() const;

  storage::MeasurementUpdateSubscriber updates;
  // One handler for the whole test, as the server keeps one: what it keeps
  // between requests is under test too.
  std::optional<Handler> handler;
};

}  // namespace tankwright::web::measurements
