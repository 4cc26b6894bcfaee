#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "response/http_response.hpp"
#include "web/http_conversion.hpp"

namespace tankwright::web {

// Writes an answer whose body is made in pieces (w.stream): the header, then
// each piece as soon as it is made, with the known length or else chunked
// (an HTTP/1.0 client gets the body up to the end of the connection). Only
// one piece is held at a time. True when the connection may carry the next
// request; false after a failed write, a body that failed or did not match
// its length, or a body that only the connection's end could delimit.
boost::asio::awaitable<bool> writeStreamed(boost::asio::ip::tcp::socket& stream, response::Response w,
                                           const BeastRequest& req, bool keep_alive);

}  // namespace tankwright::web
