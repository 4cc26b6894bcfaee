/*
 * Calls the handlers for the MOD, the version and the shutdown directly, with requests built by
 * hand and no server or routing in between. One helper builds the request, and another compares
 * status, body and content type, so that a test is mainly a table of inputs and answers.
 */
#include <gtest/gtest.h>

#include "web/mod/handler.hpp"
#include "web/shutdown/handler.hpp"
#include "web/version/handler.hpp"

namespace tankwright::web {
namespace {

request::Request make(std::string method, std::string body = "") {
  request::Request r;
  r.method = std::move(method);
  r.path = "/";
  r.body = std::move(body);
  return r;
}

struct Expected {
  int status;
  std::string body;
};

void expect(const response::Response& w, const Expected& e, const std::string& label) {
  EXPECT_EQ(w.status, e.status) << label;
  EXPECT_EQ(w.body, e.body) << label;
  const auto* type = w.header("Content-Type");
  // An answer without a body must not name a content type.
  if (e.body.empty()) {
    EXPECT_EQ(type, nullptr) << label;
  } else {
    // ASSERT leaves this function on a null pointer, so the next line does not read through it.
    ASSERT_NE(type, nullptr) << label;
    EXPECT_EQ(*type, "application/json") << label;
  }
}

TEST(ModEndpoint, ValidationAndAnswers) {
  // The table fixes these rules: keys match in any case, helium may be left out, and a number in
  // quotes is invalid json. Oxygen of 0 is refused while helium of 0 is accepted. Each gas is
  // checked by itself, so 80 and 50 pass together. The method is checked before the body and by
  // case: a GET without a body gives 405 and not 400, and so does "post".
  const struct {
    std::string method;
    std::string body;
    Expected expected;
  } cases[] = {
      {"POST", R"({"oxygen":21})", {200, "{\"mod\":40}\n"}},
      {"POST", R"({"Oxygen":32,"HELIUM":0})", {200, "{\"mod\":33}\n"}},
      {"POST", R"({"oxygen":80,"helium":50})", {200, "{\"mod\":7}\n"}},
      {"POST", R"({"oxygen":0,"helium":0})", {400, "{\"mod\":0,\"error\":\"oxygen must be between 0 and 100\"}\n"}},
      {"POST", R"({"oxygen":100.01})", {400, "{\"mod\":0,\"error\":\"oxygen must be between 0 and 100\"}\n"}},
      {"POST", R"({"oxygen":21,"helium":-1})", {400, "{\"mod\":0,\"error\":\"helium must be between 0 and 100\"}\n"}},
      {"POST", R"({"oxygen":"21"})", {400, "{\"mod\":0,\"error\":\"invalid json\"}\n"}},
      {"POST", "", {400, "{\"mod\":0,\"error\":\"invalid json\"}\n"}},
      {"GET", "", {405, ""}},
      {"post", R"({"oxygen":21})", {405, ""}},
  };
  for (const auto& c : cases) expect(mod::HandleCalculateMOD(make(c.method, c.body)), c.expected, c.method + c.body);
}

TEST(VersionAndShutdownEndpoints, Answers) {
  // The version needs neither a certain method nor a readable body.
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
    expect(version::HandleVersion(make(method, "garbage")), {200, "{\"version\":\"2.0.0\"}\n"}, method);
  }
  expect(shutdown::HandleShutdown(make("GET")), {200, "{\"available\":false}\n"}, "GET");
  // Nothing is shut down from the page, so nothing claims it was.
  expect(shutdown::HandleShutdown(make("POST")),
         {501, "{\"status\":\"error\",\"error\":\"shutdown is not available\"}\n"}, "POST");
  expect(shutdown::HandleShutdown(make("PUT")), {405, ""}, "PUT");
}

}  // namespace
}  // namespace tankwright::web
