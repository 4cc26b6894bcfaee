#pragma once

#include <optional>
#include <string>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::web {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;

// An answer as it goes on the wire: the status line and the header block,
// then the body. Sent as two buffers, so the body is never copied.
struct WireResponse {
  std::string head;
  std::string body;
};

// The request as handlers see it; nothing when its target is not a usable
// path (the server answers 400 then).
std::optional<request::Request> toRequest(BeastRequest& req);

// The current time as the Date header writes it.
std::string_view httpDate();

// The bytes of an answer to a request of HTTP version (11 for 1.1): the
// handler's headers in their order, then Date, Connection where the
// version needs it to say keep_alive, and Content-Length. The server owns
// those three; a handler's own values of them are replaced. A HEAD answer
// keeps the length of the body it does not carry.
WireResponse toWire(response::Response w, unsigned version, bool head_request, bool keep_alive);

// A plain-text error answer that ends the connection.
WireResponse plainError(int status, std::string_view text, unsigned version);

}  // namespace tankwright::web
