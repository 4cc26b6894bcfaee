#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <boost/beast/http/parser.hpp>
#include <boost/system/error_code.hpp>

#include "cylinders/import_csv.hpp"
#include "response/http_response.hpp"
#include "web/http_conversion.hpp"
#include "web/request/request.hpp"

namespace tankwright::web {

// The most one request may send.
inline constexpr std::size_t max_header_bytes = 1 << 20;
inline constexpr std::size_t max_body_bytes = 1 << 20;
// A register of cylinders as a spreadsheet's file may be larger.
inline constexpr std::size_t max_import_bytes = cylinders::maxImportBytes;
// What a body may hold while its target is not known yet: the most any
// endpoint takes.
inline constexpr std::size_t max_any_body_bytes = max_import_bytes;

// The most the body of a request for a target may hold, and the answer to a
// larger one.
struct BodyLimit {
  std::size_t bytes = max_body_bytes;
  // The error of a JSON 413 answer; empty: the plain-text 413.
  std::string_view too_large;
};
BodyLimit bodyLimit(std::string_view target);

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// Once a parser (started with max_any_body_bytes) has read a header: gives
// the body the limit of the request's target. body_limit when the length the
// header announces is beyond it, so that the body is refused unread.
boost::system::error_code limitBody(RequestParser& parser);

// What the server does with one request it has read. The server and the
// fuzz target of whole requests share this, so what is fuzzed is what runs.
struct Dispatch {
  enum class Kind {
    answer,        // send answer
    route,         // hand request to the router
    websocket,     // the live channel takes the connection over
    bad_request,   // the target is no usable path: 400, then close
  };
  Kind kind = Kind::answer;
  response::Response answer;
  request::Request request;
};

// Everything decided before a handler runs: OPTIONS *, the target, the
// refusal of a change asked by a page of another origin, the redirect of a
// path that is not clean, and the live channel's handshake checks (refusals
// are logged).
Dispatch dispatch(BeastRequest& req);

// The answer to a request for target that could not be read: 431 for
// headers over the limit, 413 for a body over the target's, 400 for anything
// malformed; nothing when the connection merely ended.
std::optional<WireResponse> readFailure(const boost::system::error_code& error, std::string_view target);

}  // namespace tankwright::web
