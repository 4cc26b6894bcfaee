/*
 * Checks the step between the handlers' own request and response types and the bytes of HTTP.
 * Answers are compared byte for byte with what Beast writes for the same content, over both
 * versions, HEAD and keep-alive. Requests are compared with what the URL parser makes of the same
 * target. Further tests fix which headers the server sets itself and what a plain error looks
 * like.
 */
#include "web/http_conversion.hpp"

#include <sstream>

#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

namespace tankwright::web {
namespace {

namespace http = boost::beast::http;

// The bytes Beast's own serializer writes for the same answer, built the way
// a Beast server builds it: the handler's headers, then Date, keep-alive and
// the payload's length.
std::string beastBytes(const response::Response& w, unsigned version, bool head, bool keep_alive,
                       std::string_view date) {
  http::response<http::string_body> res(static_cast<http::status>(w.status), version);
  // insert adds a field and set replaces one, so a header given twice by a handler would stay
  // twice.
  for (const auto& [name, value] : w.headers) res.insert(name, value);
  res.set(http::field::date, date);
  res.keep_alive(keep_alive);
  // An answer to HEAD announces the length of the body it leaves out, so the body itself is not
  // set here.
  if (head) {
    res.content_length(w.body.size());
  } else {
    res.body() = w.body;
    res.prepare_payload();
  }
  std::ostringstream out;
  out << res;
  return out.str();
}

// Reads the date out of a finished head, which must have a Date line. The 8 is the length of the
// line end, "Date:" and the blank.
std::string dateOf(const std::string& head) {
  const auto at = head.find("\r\nDate: ") + 8;
  return head.substr(at, head.find("\r\n", at) - at);
}

TEST(ToWire, SameBytesAsBeastWrites) {
  response::Response json;
  json.set_header("Content-Type", "application/json");
  json.body = "{\"version\":\"2.0.0\"}\n";
  response::Response redirect = response::Status(301);
  redirect.set_header("Location", "/");
  redirect.set_header("Content-Type", "text/html; charset=utf-8");
  redirect.body = "<a href=\"/\">Moved Permanently</a>.\n\n";
  response::Response ranges = response::Status(206);
  ranges.set_header("Content-Type", "text/css; charset=utf-8");
  ranges.set_header("Content-Range", "bytes 0-3/10");
  // A header with an empty value must be written too, not dropped.
  ranges.set_header("X-Custom", "");
  ranges.body = "body";
  const response::Response empty405 = response::Status(405);
  const response::Response unavailable = response::Status(503);

  const response::Response* answers[] = {&json, &redirect, &ranges, &empty405, &unavailable};
  // Five answers, two versions, HEAD or not and keep-alive or not make 40 combinations.
  for (const auto* w : answers) {
    for (const unsigned version : {10u, 11u}) {
      for (const bool head : {false, true}) {
        for (const bool keep_alive : {false, true}) {
          // This call comes first because its date is handed to the reference. Two readings of the
          // clock could fall into different seconds and differ.
          const auto wire = toWire(*w, version, head, keep_alive);
          EXPECT_EQ(wire.head + wire.body, beastBytes(*w, version, head, keep_alive, dateOf(wire.head)))
              << w->status << " HTTP " << version << (head ? " HEAD" : "") << (keep_alive ? " keep-alive" : "");
        }
      }
    }
  }
}

TEST(ToWire, TheServerOwnsDateConnectionAndLength) {
  response::Response w;
  // Three of these names belong to the server, written in mixed case. The handler's values for
  // them must vanish, and only X-A stays.
  w.headers = {{"content-length", "99"}, {"X-A", "1"}, {"Connection", "upgrade"}, {"date", "yesterday"}};
  w.body = "abc";
  const auto wire = toWire(w, 11, false, true);
  EXPECT_TRUE(wire.head.starts_with("HTTP/1.1 200 OK\r\nX-A: 1\r\nDate: ")) << wire.head;
  // With HTTP/1.1 an open connection is the default, so no Connection line stands between the date
  // and the length, which is 3 for "abc" and not the 99 given.
  EXPECT_TRUE(wire.head.ends_with(" GMT\r\nContent-Length: 3\r\n\r\n")) << wire.head;
  EXPECT_EQ(wire.body, "abc");
}

TEST(PlainError, ClosesTheConnection) {
  const auto wire = plainError(431, "Request Header Fields Too Large", 11);
  EXPECT_TRUE(wire.head.starts_with("HTTP/1.1 431 Request Header Fields Too Large\r\n"
                                    "Content-Type: text/plain; charset=utf-8\r\nDate: "));
  EXPECT_TRUE(wire.head.ends_with("\r\nConnection: close\r\nContent-Length: 35\r\n\r\n"));
  EXPECT_EQ(wire.body, "431 Request Header Fields Too Large");
}

// Plain targets skip the URL parser: every target must still come out as
// the parser makes it, and what it refuses stays refused.
TEST(ToRequest, PathAndQueryAsTheUrlParserGivesThem) {
  const std::string targets[] = {
      "/", "/api/version", "//api//version", "/api/measurements?limit=20&offset=50000", "/a?", "/a??b=/c?",
      "/a:b@c!$&'()*+,;=-._~/d?e:f@g!$&'()*+,;=-._~/?", "/api%2Fversion", "/a%20b?q=%C3%BC", "/a?q=%zz",
      "/%zz", "/a b", "/a\\b", "/a[b]", "/a?b#c", "/a#b", "/a?q=\"x\"", "/a?{b}", "/a|b", "/a^b", "/a`b",
      "http://host/x?y=1", "http://host", "*",
  };
  for (const auto& target : targets) {
    BeastRequest req(http::verb::get, target, 11);
    const auto r = toRequest(req);
    if (target.starts_with('/')) {
      const auto url = boost::urls::parse_origin_form(target);
      // ASSERT, because the lines below read both results. If both sides refuse the target, there
      // is nothing more to compare.
      ASSERT_EQ(r.has_value(), url.has_value()) << target;
      if (!url) continue;
      // The path is compared decoded, so /api%2Fversion becomes /api/version, while the query
      // keeps its escapes, as in q=%C3%BC.
      EXPECT_EQ(r->path, url->path()) << target;
      EXPECT_EQ(r->raw_query, url->encoded_query()) << target;
    } else {
      // For a target without a leading slash, such as "*" or a full URL, only acceptance or
      // refusal is compared.
      const auto url = boost::urls::parse_absolute_uri(target);
      ASSERT_EQ(r.has_value(), url.has_value()) << target;
    }
  }
}

}  // namespace
}  // namespace tankwright::web
