// Whole HTTP requests, bytes in and bytes out, handled in-process the way a
// connection of the server handles them: Beast's parser with the server's
// limits, the server's dispatch, and the router with every endpoint of the
// program over a temporary database (the backup endpoint copies it into a
// temporary file). Several requests may follow each other
// in one input, as on a keep-alive connection. Every answer must come out as
// a well-formed HTTP response carrying exactly the headers it was given, and
// every label preview as well-formed XML.

#include <sstream>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "assets/frontend.hpp"
#include "base/utf8.hpp"
#include "fuzz_support.hpp"
#include "printing/queue.hpp"
#include "storage/saver.hpp"
#include "storage/storage.hpp"
#include "web/dispatch.hpp"
#include "web/endpoints.hpp"

using namespace tankwright;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Made on first use, in the process that fuzzes (never before a fork).
struct Server {
  Server()
      : store(storage::NewWithSaver(storage::NewSaver(":memory:").value(), io.get_executor())),
        printQueue([](const printing::PrintPayload&) { return base::Result<std::string>{}; }),
        router(web::StaticFiles(assets::Frontend())) {
    web::AddEndpoints([this](std::string path, web::HandlerFunc handler,
                             bool blocking) { router.add(std::move(path), std::move(handler), blocking); },
                      *store, printQueue);
  }
  boost::asio::io_context io;  // never run: the hub only needs an executor
  std::unique_ptr<storage::Storage> store;
  printing::Queue printQueue;  // jobs are taken and dropped
  web::Router router;
};

// Well-formed XML in the sense a browser needs for an <img>: valid UTF-8,
// no character XML forbids, and a document the parser takes whole.
bool wellFormedXml(const std::string& text) {
  if (base::to_valid_utf8(text) != text) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  try {
    std::istringstream in(text);
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(in, tree);
    return tree.size() == 1 && tree.count("svg") == 1;
  } catch (const boost::property_tree::xml_parser_error&) {
    return false;
  }
}

// Reads the answer's bytes back as a client: it must parse as one whole
// response with exactly the status, the handler's headers and the body it
// was made from, and the length of its body.
void check(const response::Response& answer, const web::WireResponse& wire, bool head) {
  const std::string bytes = wire.head + wire.body;
  http::response_parser<http::string_body> parser;
  parser.skip(head);
  parser.eager(true);
  parser.body_limit(16 << 20);
  boost::system::error_code error;
  const auto used = parser.put(boost::asio::buffer(bytes), error);
  FUZZ_CHECK(!error && parser.is_done() && used == bytes.size());
  const auto& got = parser.get();
  FUZZ_CHECK(got.result_int() == static_cast<unsigned>(answer.status));
  for (const auto& [name, value] : answer.headers) FUZZ_CHECK(got[name] == value);
  FUZZ_CHECK(got[http::field::content_length] == std::to_string(answer.body.size()));
  FUZZ_CHECK(head ? got.body().empty() : got.body() == answer.body);
  if (answer.header("Content-Type") != nullptr && *answer.header("Content-Type") == "image/svg+xml; charset=utf-8") {
    FUZZ_CHECK(wellFormedXml(answer.body));
  }
}

void send(response::Response answer, unsigned version, bool head, bool keep_alive) {
  const auto wire = web::toWire(answer, version, head, keep_alive);
  check(answer, wire, head);
}

// A body made in pieces (an export, a backup) is taken whole; it must end,
// and match its length where it names one.
void drain(response::Response& answer) {
  const auto stream = std::move(*answer.stream);
  answer.stream.reset();
  for (int pieces = 0;; ++pieces) {
    FUZZ_CHECK(pieces < 100000);
    const auto more = stream.next(answer.body);
    FUZZ_CHECK(more.has_value());
    if (!*more) break;
  }
  if (stream.size) FUZZ_CHECK(answer.body.size() == *stream.size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLog();
  // Device discovery would start lpstat for every settings request.
  ::setenv("PATH", "", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Server server;
  beast::flat_buffer input;
  input.commit(boost::asio::buffer_copy(input.prepare(size), boost::asio::buffer(data, size)));

  for (int requests = 0; requests < 16; ++requests) {
    web::RequestParser parser;
    parser.header_limit(web::max_header_bytes);
    parser.body_limit(web::max_any_body_bytes);
    boost::system::error_code error;
    bool limited = false;
    while (!error && !parser.is_done()) {
      const auto used = parser.put(input.data(), error);
      input.consume(used);
      if (error == http::error::need_more) error = {};
      if (!error && !limited && parser.is_header_done()) {
        // The header is read: the body gets its target's limit, then the
        // rest of the request is taken in one go.
        limited = true;
        error = web::limitBody(parser);
        parser.eager(true);
        continue;
      }
      // The input ends inside this request: the server would see the
      // connection close, and close too.
      if (!error && !parser.is_done() && (used == 0 || input.size() == 0)) return 0;
    }
    if (error) {
      if (const auto answer = web::readFailure(error, parser.get().target())) {
        http::response_parser<http::string_body> parser;
        parser.eager(true);
        boost::system::error_code parse_error;
        const std::string bytes = answer->head + answer->body;
        FUZZ_CHECK(parser.put(boost::asio::buffer(bytes), parse_error) == bytes.size() && !parse_error &&
                   parser.is_done());
      }
      return 0;
    }

    web::BeastRequest req = parser.release();
    const bool head = req.method() == http::verb::head;
    auto next = web::dispatch(req);
    if (next.kind == web::Dispatch::Kind::bad_request) {
      const auto wire = web::plainError(400, "Bad Request", req.version());
      FUZZ_CHECK(wire.head.starts_with(
          "HTTP/" + std::to_string(req.version() / 10) + "." + std::to_string(req.version() % 10) + " 400 Bad Request\r\n"));
      return 0;
    }
    // From here on the connection would speak WebSocket.
    if (next.kind == web::Dispatch::Kind::websocket) return 0;
    auto answer = next.kind == web::Dispatch::Kind::route ? server.router.route(next.request) : std::move(next.answer);
    if (answer.stream) drain(answer);
    const bool keep_alive = req.keep_alive();
    send(std::move(answer), req.version(), head, keep_alive);
    if (!keep_alive) return 0;
  }
  return 0;
}
