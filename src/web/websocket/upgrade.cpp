/*
 * Decides whether a request may become a WebSocket connection. checkUpgrade runs its tests in a
 * fixed order and the first to fail picks the status and the reason, so a request with several
 * defects is reported for one; no value means it passed. The helpers get headers as pointers and
 * treat null as a missing header, which only the Origin test lets through.
 */
#include "web/websocket/upgrade.hpp"

#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/beast/core/detail/base64.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/url/parse.hpp>

namespace tankwright::web::websocket {

namespace {

// True when the comma-separated header holds the token (case ignored).
bool has_token(const std::string* header, std::string_view token) {
  if (header == nullptr) return false;
  std::vector<std::string> parts;
  boost::algorithm::split(parts, *header, [](char c) { return c == ','; });
  // The value "keep-alive, Upgrade" splits into "keep-alive" and " Upgrade", so each part is
  // trimmed before it is compared.
  for (auto& part : parts) {
    if (boost::beast::iequals(boost::algorithm::trim_copy(part), token)) return true;
  }
  return false;
}

bool origin_allowed(const request::Request& r) {
  const std::string* origin = r.header("Origin");
  if (origin == nullptr) return true;
  const auto url = boost::urls::parse_uri(*origin);
  // The opaque origin "null" has no scheme, so it fails to parse and is refused.
  if (!url) return false;
  const std::string* host = r.header("Host");
  // The port counts as written: an Origin ending in :443 does not match a Host without it.
  return host != nullptr && boost::beast::iequals(url->encoded_host_and_port(), *host);
}

bool key_valid(const std::string* key) {
  if (key == nullptr) return false;
  const auto trimmed = boost::algorithm::trim_copy(*key);
  if (trimmed.size() != 24) return false;
  unsigned char decoded[18];
  const auto [written, read] = boost::beast::detail::base64::decode(decoded, trimmed.data(), trimmed.size());
  // Sixteen bytes take 22 base64 digits and two padding signs, 24 in all. Five groups of four
  // digits give 15 bytes and the last two digits the 16th; a bad digit stops the decoder early and
  // leaves written short.
  return written == 16 && read >= 22;
}

UpgradeRefusal refuse(int status, std::string_view text, std::string reason) {
  response::Response w;
  w.status = status;
  w.set_header("Content-Type", "text/plain; charset=utf-8");
  w.set_header("X-Content-Type-Options", "nosniff");
  w.body = std::string(text) + "\n";
  return {std::move(w), std::move(reason)};
}

}  // namespace

std::optional<UpgradeRefusal> checkUpgrade(const request::Request& r) {
  if (!has_token(r.header("Connection"), "upgrade")) {
    return refuse(400, "Bad Request", "not a websocket handshake: 'upgrade' token not found in 'Connection' header");
  }
  if (!has_token(r.header("Upgrade"), "websocket")) {
    return refuse(400, "Bad Request", "not a websocket handshake: 'websocket' token not found in 'Upgrade' header");
  }
  if (r.method != "GET") {
    return refuse(405, "Method Not Allowed", "not a websocket handshake: request method is not GET");
  }
  const std::string* version = r.header("Sec-WebSocket-Version");
  if (version == nullptr || boost::algorithm::trim_copy(*version) != "13") {
    return refuse(400, "Bad Request", "unsupported websocket version: 13 not found in 'Sec-WebSocket-Version' header");
  }
  if (!origin_allowed(r)) {
    return refuse(403, "Forbidden", "request origin not allowed");
  }
  if (!key_valid(r.header("Sec-WebSocket-Key"))) {
    return refuse(400, "Bad Request", "not a websocket handshake: 'Sec-WebSocket-Key' is not a base64 16-byte value");
  }
  return std::nullopt;
}

}  // namespace tankwright::web::websocket
