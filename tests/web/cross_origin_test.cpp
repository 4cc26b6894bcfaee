/*
 * Checks how crossOriginSource judges a request by its method and its Sec-Fetch-Site, Origin and
 * Host headers. An empty result lets the request pass; a filled one holds the text that names
 * where it came from. One test runs a table of header sets against a fixed Host, the other varies
 * the Host itself. The function is called directly on a hand-built request.
 */
#include <gtest/gtest.h>

#include "web/cross_origin.hpp"

namespace tankwright::web {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(CrossOrigin, SecFetchSiteThenOriginThenNeither) {
  // Stays empty: it stands for a request that is let through. That is not the same as an optional
  // holding "", which the rows with an empty header expect as a refusal.
  const std::optional<std::string> allowed;
  const struct {
    std::string method;
    Headers headers;
    std::optional<std::string> source;
  } cases[] = {
      // Sec-Fetch-Site decides when it is there, whatever Origin says.
      {"POST", {{"Sec-Fetch-Site", "same-origin"}}, allowed},
      {"POST", {{"Sec-Fetch-Site", "none"}}, allowed},
      {"POST", {{"Sec-Fetch-Site", "same-origin"}, {"Origin", "http://evil.example"}}, allowed},
      {"POST", {{"Sec-Fetch-Site", "same-site"}}, "same-site"},
      {"POST", {{"Sec-Fetch-Site", "cross-site"}}, "cross-site"},
      {"POST", {{"Sec-Fetch-Site", ""}}, ""},
      {"POST", {{"Sec-Fetch-Site", "Same-Origin"}}, "Same-Origin"},  // browsers send it in lower case only
      {"PUT", {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://evil.example"}}, "http://evil.example"},
      {"PUT", {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://127.0.0.1:21171"}}, "http://127.0.0.1:21171"},
      // Without it, Origin must name the Host: host and port, case ignored.
      {"POST", {{"Origin", "http://127.0.0.1:21171"}}, allowed},
      {"POST", {{"Origin", "https://127.0.0.1:21171"}}, allowed},
      {"POST", {{"Origin", "HTTP://127.0.0.1:21171"}}, allowed},
      {"POST", {{"Origin", "http://127.0.0.1:8080"}}, "http://127.0.0.1:8080"},
      {"POST", {{"Origin", "http://127.0.0.1"}}, "http://127.0.0.1"},
      {"POST", {{"Origin", "http://evil.example"}}, "http://evil.example"},
      {"POST", {{"Origin", "http://127.0.0.1:21171.evil.example"}}, "http://127.0.0.1:21171.evil.example"},
      {"POST", {{"Origin", "http://127.0.0.1:21171x"}}, "http://127.0.0.1:21171x"},
      {"POST", {{"Origin", "http://127.0.0.1:21171/"}}, "http://127.0.0.1:21171/"},
      {"POST", {{"Origin", "http://user@127.0.0.1:21171"}}, "http://user@127.0.0.1:21171"},
      {"POST", {{"Origin", "null"}}, "null"},
      {"POST", {{"Origin", ""}}, ""},
      {"DELETE", {{"Origin", "http://evil.example"}}, "http://evil.example"},
      {"post", {{"Origin", "http://evil.example"}}, "http://evil.example"},
      // Neither header: a script or curl.
      {"POST", {}, allowed},
      {"PUT", {{"Referer", "http://evil.example/"}}, allowed},
      // Reading changes nothing, so it is never checked.
      {"GET", {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://evil.example"}}, allowed},
      {"HEAD", {{"Origin", "null"}}, allowed},
      {"OPTIONS", {{"Sec-Fetch-Site", "cross-site"}}, allowed},
  };
  for (const auto& c : cases) {
    request::Request r;
    r.method = c.method;
    r.path = "/api/measurements";
    r.headers = c.headers;
    r.headers.emplace_back("Host", "127.0.0.1:21171");
    // All rows share one EXPECT_EQ, so the label has to tell which of them failed.
    std::string label = c.method;
    for (const auto& [name, value] : c.headers) label += " " + name + "=" + value;
    EXPECT_EQ(crossOriginSource(r), c.source) << label;
  }
}

TEST(CrossOrigin, HostHeaderMatchedWithoutRegardToCase) {
  request::Request r;
  r.method = "POST";
  r.headers = {{"Host", "Station.Local:21171"}, {"Origin", "http://station.local:21171"}};
  EXPECT_EQ(crossOriginSource(r), std::nullopt);
  r.headers = {{"Origin", "http://station.local:21171"}};  // no Host: nothing to match
  EXPECT_EQ(crossOriginSource(r), "http://station.local:21171");
}

}  // namespace
}  // namespace tankwright::web
