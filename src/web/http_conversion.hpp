#pragma once

#include <optional>
#include <string>

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::web {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;
using BeastResponse = boost::beast::http::response<boost::beast::http::string_body>;

// The request as handlers see it; nothing when its target is not a usable
// path (the server answers 400 then).
std::optional<request::Request> toRequest(BeastRequest& req);

// The current time as the Date header writes it.
std::string httpDate();

// The bytes-ready answer, with Date and Content-Length. A HEAD answer keeps
// the length of the body it does not carry.
BeastResponse toBeast(response::Response w, const BeastRequest& req, bool keep_alive);

// A plain-text error answer that ends the connection.
BeastResponse plainError(int status, std::string_view text, unsigned version);

}  // namespace tankwright::web
