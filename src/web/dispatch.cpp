/*
 * Decides what becomes of a request before a handler sees it, and how one that cannot be read is
 * answered. Once a header is read, limitBody sets the body's limit by target; a complete request
 * goes through dispatch, which turns it into an answer, a route, a WebSocket handover or a bad
 * request. A failed read goes to readFailure, which looks the limit up again to word the 413 as
 * the endpoint needs it. Nothing is kept between calls.
 */
#include "web/dispatch.hpp"

#include <boost/asio/error.hpp>
#include <boost/beast/http/error.hpp>

#include "base/logger.hpp"
#include "base/quote.hpp"
#include "response/write_json.hpp"
#include "web/cross_origin.hpp"
#include "web/path_clean.hpp"
#include "web/router.hpp"
#include "web/websocket/upgrade.hpp"

namespace tankwright::web {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

Dispatch next(Dispatch::Kind kind) {
  Dispatch d;
  d.kind = kind;
  return d;
}

Dispatch answered(response::Response answer) {
  Dispatch d = next(Dispatch::Kind::answer);
  d.answer = std::move(answer);
  return d;
}

// The target's path as sent: no decoded control character reaches the log.
std::string_view sentPath(std::string_view target) { return target.substr(0, target.find('?')); }

}  // namespace

Dispatch dispatch(BeastRequest& req) {
  // Must come before toRequest: "*" is neither a path nor an absolute URI, so it would end as a
  // bad request.
  if (req.method() == http::verb::options && req.target() == "*") {
    return answered(response::Status(200));
  }
  // Moves the body out of req; its target stays and is still read for the log below.
  auto r = toRequest(req);
  if (!r) return next(Dispatch::Kind::bad_request);
  if (const auto source = crossOriginSource(*r)) {
    base::log("cross-origin request refused: {} {} from {}", r->method, sentPath(req.target()), base::quote(*source));
    response::Response refused;
    response::WriteJSON(refused, 403, response::StatusResponse{"error", "cross-origin request refused"});
    return answered(std::move(refused));
  }
  // Past this check the path is its own clean form, which the exact comparison with "/api/ws"
  // relies on.
  if (const auto clean = cleanPath(r->path); clean != r->path) {
    return answered(redirectToClean(*r, clean));
  }
  if (r->path == "/api/ws") {
    if (auto refusal = websocket::checkUpgrade(*r)) {
      base::log("WebSocket upgrade failed: {}", refusal->reason);
      return answered(std::move(refusal->answer));
    }
    return next(Dispatch::Kind::websocket);
  }
  Dispatch d = next(Dispatch::Kind::route);
  d.request = std::move(*r);
  return d;
}

BodyLimit bodyLimit(std::string_view target) {
  const std::string_view path = target.substr(0, target.find('?'));
  // The import's refusal is an answer of the API like its others, in JSON.
  if (path == "/api/cylinders/import") return {max_import_bytes, "file is larger than 2 MiB"};
  return {};
}

boost::system::error_code limitBody(RequestParser& parser) {
  const auto limit = bodyLimit(parser.get().target());
  // A chunked body announces no length, so the parser's limit has to stop it while it is read. An
  // announced length equal to the limit still passes.
  parser.body_limit(limit.bytes);
  if (const auto length = parser.content_length(); length && *length > limit.bytes) return http::error::body_limit;
  return {};
}

std::optional<WireResponse> readFailure(const boost::system::error_code& error, std::string_view target) {
  const bool ended = error == http::error::end_of_stream || error == asio::error::eof ||
                     error == asio::error::connection_reset || error == asio::error::operation_aborted ||
                     error == asio::error::bad_descriptor || error == asio::error::broken_pipe ||
                     error == http::error::partial_message;
  if (ended) return std::nullopt;
  if (error == http::error::header_limit) return plainError(431, "Request Header Fields Too Large", 11);
  if (error == http::error::body_limit) {
    const auto limit = bodyLimit(target);
    if (limit.too_large.empty()) return plainError(413, "Request Entity Too Large", 11);
    // The request's version is not known to this function, so the answer is written as HTTP/1.1
    // and closes the connection.
    return toWire(response::ErrorJSON(413, limit.too_large), 11, false, false);
  }
  return plainError(400, "Bad Request", 11);
}

}  // namespace tankwright::web
