/*
 * Sends a response whose body is produced in pieces, from a coroutine that waits for each write
 * before asking for more. It settles how the body's end is marked, writes the header, then passes
 * each piece to one serializer that lives through the whole response.
 */
#include "web/streamed_body.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

namespace tankwright::web {

namespace asio = boost::asio;
namespace http = boost::beast::http;

boost::asio::awaitable<bool> writeStreamed(boost::asio::ip::tcp::socket& stream, response::Response w,
                                           const BeastRequest& req, bool keep_alive) {
  constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
  response::BodyStream body = std::move(*w.stream);
  w.stream.reset();

  http::response<http::buffer_body> res(static_cast<http::status>(w.status), req.version());
  for (auto& [name, value] : w.headers) res.insert(name, value);
  res.set(http::field::date, httpDate());
  if (body.size) {
    res.content_length(*body.size);
  } else if (req.version() >= 11) {
    res.chunked(true);
  } else {
    keep_alive = false;
  }
  res.keep_alive(keep_alive);
  res.body().data = nullptr;
  res.body().more = true;

  http::response_serializer<http::buffer_body> serializer(res);
  auto [header_error, header_bytes] = co_await http::async_write_header(stream, serializer, use_tuple);
  if (header_error) co_return false;
  // A HEAD answer ends after its header, so no piece is ever made.
  if (req.method() == http::verb::head) co_return keep_alive;

  std::string piece;  // reused: its capacity is all the memory a long body takes
  std::uint64_t sent = 0;
  while (true) {
    piece.clear();
    const auto more = body.next(piece);
    if (!more) co_return false;
    sent += piece.size();
    // Checked before writing: with a size of 10 and two pieces of 6 bytes, the second is held
    // back, since the client would take its surplus for the next response.
    if (body.size && sent > *body.size) co_return false;
    // An empty piece midway is skipped, but an empty last one must go through: more being false is
    // what completes the body.
    if (piece.empty() && *more) continue;
    res.body().data = piece.data();
    res.body().size = piece.size();
    res.body().more = *more;
    auto [error, written] = co_await http::async_write(stream, serializer, use_tuple);
    // The serializer asks for the next piece this way.
    if (error && error != http::error::need_buffer) co_return false;
    if (!*more) break;
  }
  // After 8 of 10 announced bytes the client still waits for 2, so the connection cannot be
  // reused.
  co_return keep_alive && (!body.size || sent == *body.size);
}

}  // namespace tankwright::web
