#pragma once

#include <cstddef>
#include <tuple>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "web/http_conversion.hpp"

namespace tankwright::web {

// Writes an answer whole: first straight into the socket's send buffer,
// which mostly takes it at once and then costs no asynchronous operation;
// only what the socket does not take waits in an asynchronous write. The
// socket must be in non-blocking mode. Gives the error and the bytes written.
boost::asio::awaitable<std::tuple<boost::system::error_code, std::size_t>> writeAnswer(
    boost::asio::ip::tcp::socket& socket, const WireResponse& wire);

}  // namespace tankwright::web
