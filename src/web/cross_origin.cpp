#include "web/cross_origin.hpp"

#include <boost/beast/core/string.hpp>
#include <boost/url/parse.hpp>

namespace tankwright::web {

namespace {

// The live channel's rule: the origin's host[:port] is the Host header.
// "null" and anything else that is no bare scheme://host[:port] never match
// (Boost.URL 1.81 reads "http://a:1x" as port 1 and a path "x").
bool namesHost(const std::string& origin, const std::string* host) {
  const auto url = boost::urls::parse_uri(origin);
  if (!url || host == nullptr || url->has_userinfo() || !url->encoded_path().empty() || url->has_query() ||
      url->has_fragment()) {
    return false;
  }
  return boost::beast::iequals(url->encoded_host_and_port(), *host);
}

}  // namespace

std::optional<std::string> crossOriginSource(const request::Request& r) {
  if (r.method == "GET" || r.method == "HEAD" || r.method == "OPTIONS") return std::nullopt;
  const std::string* origin = r.header("Origin");
  // Browsers set Sec-Fetch-Site themselves and no page can forge it.
  if (const std::string* site = r.header("Sec-Fetch-Site")) {
    if (*site == "same-origin" || *site == "none") return std::nullopt;
    return origin != nullptr ? *origin : *site;
  }
  if (origin != nullptr && !namesHost(*origin, r.header("Host"))) return *origin;
  return std::nullopt;
}

}  // namespace tankwright::web
