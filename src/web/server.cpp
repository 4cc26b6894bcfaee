#include "web/server.hpp"

#include <cerrno>
#include <charconv>
#include <mutex>
#include <optional>

#include <malloc.h>
#include <netdb.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "assets/frontend.hpp"
#include "base/logger.hpp"
#include "printing/print_job_json.hpp"
#include "web/body_budget.hpp"
#include "web/connection_watch.hpp"
#include "web/dispatch.hpp"
#include "web/http_conversion.hpp"
#include "web/streamed_body.hpp"
#include "web/write_answer.hpp"

namespace tankwright::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

std::string errno_text(int error) {
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

base::Result<tcp::endpoint> resolve(const std::string& addr) {
  const auto colon = addr.rfind(':');
  if (colon == std::string::npos) return base::fail(fmt::format("listen tcp {}: missing port in address", addr));
  const std::string host = addr.substr(0, colon);
  const std::string port = addr.substr(colon + 1);
  boost::system::error_code error;
  const auto address = asio::ip::make_address(host.empty() ? "0.0.0.0" : host, error);
  if (error) return base::fail(fmt::format("listen tcp {}: invalid address", addr));
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size()) {
    // A service name such as "http" names its well-known port.
    const servent* service = ::getservbyname(port.c_str(), "tcp");
    if (port.empty() || service == nullptr) return base::fail(fmt::format("listen tcp {}: unknown port", addr));
    number = ntohs(static_cast<std::uint16_t>(service->s_port));
  }
  if (number > 65535) return base::fail(fmt::format("listen tcp {}: invalid port", addr));
  return tcp::endpoint(address, static_cast<unsigned short>(number));
}

}  // namespace

struct Server::Impl : std::enable_shared_from_this<Impl> {
  Impl(storage::Storage& store, ServerOptions options)
      : options(std::move(options)),
        router(StaticFiles(assets::Frontend())),
        ws(store, this->options.websocket),
        bodies(this->options.body_bound),
        watch(std::make_shared<ConnectionWatch>(this->options.deadlines, this->options.connection_limit)) {}

  ServerOptions options;
  Router router;
  websocket::Handler ws;
  BodyBudget bodies;
  // Started on first use: most runs never list devices, and two idle
  // threads still cost their stacks.
  std::once_flag blocking_started;
  std::optional<asio::thread_pool> blocking_threads;
  asio::thread_pool& blocking_pool() {
    std::call_once(blocking_started, [this] { blocking_threads.emplace(2); });
    return *blocking_threads;
  }
  std::shared_ptr<ConnectionWatch> watch;

  // On the server's strand.
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> sweeper;
  std::optional<asio::strand<asio::any_io_executor>> strand;

  // Runs on the server's strand.
  void stop() {
    const auto open = watch->stop();
    boost::system::error_code ignored;
    if (acceptor) acceptor->close(ignored);
    if (sweeper) sweeper->cancel();
    for (const auto& session : open) {
      asio::post(session->strand, [session] {
        session->stopping = true;
        // Idle connections go now; busy ones after their answer.
        if (session->phase() == Phase::idle && session->socket != nullptr) {
          boost::system::error_code ignored_close;
          session->socket->close(ignored_close);
        }
      });
    }
  }

  // One look at every connection's deadlines per period, on the server's
  // strand, for as long as the server serves.
  asio::awaitable<void> sweep() {
    auto self = shared_from_this();
    while (!watch->stopping()) {
      sweeper->expires_after(options.deadlines.sweep);
      co_await sweeper->async_wait(use_tuple);
      if (watch->stopping()) break;
      watch->sweep();
    }
  }

  asio::awaitable<void> serveConnection(tcp::socket socket);
  asio::awaitable<base::Result<>> serve(std::shared_ptr<base::Context> ctx, std::string addr);
};

asio::awaitable<void> Server::Impl::serveConnection(tcp::socket socket) {
  auto self = shared_from_this();
  boost::system::error_code peer_error;
  const auto remote = socket.remote_endpoint(peer_error);
  const std::string address = peer_error ? std::string("unknown") : remote.address().to_string();
  const std::string peer = peer_error ? address
                                      : (remote.address().is_v6() ? fmt::format("[{}]:{}", address, remote.port())
                                                                  : fmt::format("{}:{}", address, remote.port()));
  beast::flat_buffer buffer;
  auto session = std::make_shared<Session>();
  session->strand = socket.get_executor();
  session->socket = &socket;
  if (!watch->enter(session)) {
    watch->leave(session);
    co_return;
  }

  // Answers are written straight into the send buffer (see writeAnswer).
  boost::system::error_code mode_error;
  socket.non_blocking(true, mode_error);
  if (mode_error) {
    watch->leave(session);
    co_return;
  }
  while (true) {
    // What the body holds counts against the bodies' bound until the
    // request ends; made before the request, so given back after it.
    BodyShare share(bodies);
    RequestParser parser;
    parser.header_limit(max_header_bytes);
    parser.body_limit(max_any_body_bytes);
    if (buffer.size() == 0) {
      // Idle until the first bytes of the next request come in: from then
      // on its header runs against its deadline.
      session->enter(Phase::idle, coarseNow());
      auto [first_error, first_bytes] =
          co_await socket.async_read_some(buffer.prepare(beast::read_size(buffer, 65536)), use_tuple);
      if (first_error) break;
      buffer.commit(first_bytes);
    }
    const auto began = coarseNow();
    session->enter(Phase::header, began);
    // A request mostly comes whole in one read: its header is parsed here,
    // without an operation of its own.
    boost::system::error_code error;
    buffer.consume(parser.put(buffer.data(), error));
    if (error == http::error::need_more) error = {};
    if (!error && !parser.is_header_done()) {
      auto [header_error, header_bytes] = co_await http::async_read_header(socket, buffer, parser, use_tuple);
      error = header_error;
    }
    if (!error && !parser.is_done()) error = limitBody(parser);
    if (!error && !parser.is_done()) {
      const auto expect = parser.get()[http::field::expect];
      if (beast::iequals(expect, "100-continue")) {
        const std::string_view proceed = parser.get().version() == 10 ? "HTTP/1.0 100 Continue\r\n\r\n"
                                                                       : "HTTP/1.1 100 Continue\r\n\r\n";
        auto [continue_error, n] = co_await asio::async_write(socket, asio::buffer(proceed), use_tuple);
        error = continue_error;
      }
      if (!error) {
        session->enter(Phase::body, coarseNow());
        error = co_await readBody(socket, buffer, parser, share);
      }
    }
    if (error == overBodyBound()) {
      co_await writeAnswer(socket, busyAnswer(parser.get().version()));
      session->enter(Phase::body, coarseNow());
      co_await drainUntilClosed(socket, buffer);
      break;
    }
    if (error) {
      if (auto answer = readFailure(error, parser.get().target())) co_await writeAnswer(socket, *answer);
      break;
    }

    session->enter(Phase::busy, began);
    BeastRequest req = parser.release();
    auto next = dispatch(req);
    if (next.kind == Dispatch::Kind::bad_request) {
      co_await writeAnswer(socket, plainError(400, "Bad Request", req.version()));
      break;
    }
    if (next.kind == Dispatch::Kind::websocket) {
      // The connection belongs to the live channel from here on; stopping
      // the server does not touch it.
      watch->leave(session);
      std::string early = beast::buffers_to_string(buffer.data());
      co_await ws.HandleWebSocket(std::move(socket), std::move(req), peer, std::move(early));
      co_return;
    }
    response::Response w = std::move(next.answer);
    if (next.kind == Dispatch::Kind::route) {
      next.request.address = address;
      const request::Request& r = next.request;
      if (router.blocking(r)) {
        w = co_await asio::co_spawn(
            blocking_pool(),
            [&]() -> asio::awaitable<response::Response> {
              auto answer = router.route(r);
              // What a long request (a database copy, an import) freed stays in
              // this thread's heap otherwise, for as long as the program runs.
              ::malloc_trim(0);
              co_return answer;
            },
            asio::use_awaitable);
      } else {
        w = router.route(r);
      }
    }

    const bool keep_alive = req.keep_alive() && !session->stopping;
    if (w.stream) {
      // A body made in pieces (an export, a database copy) goes out as it is made.
      const bool reusable = co_await writeStreamed(socket, std::move(w), req, keep_alive);
      session->served.store(true, std::memory_order_relaxed);
      if (!reusable || session->stopping) break;
      continue;
    }
    const auto wire = toWire(std::move(w), req.version(), req.method() == http::verb::head, keep_alive);
    auto [write_error, written] = co_await writeAnswer(socket, wire);
    session->served.store(true, std::memory_order_relaxed);
    if (write_error || !keep_alive || session->stopping) break;
  }
  watch->leave(session);
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  socket.close(ignored);
}

asio::awaitable<base::Result<>> Server::Impl::serve(std::shared_ptr<base::Context> ctx, std::string addr) {
  auto self = shared_from_this();
  base::log("Web Server running on http://{}", addr);
  base::log_line(endpoint_list);
  if (ctx->cancelled()) co_return base::Result<>{};

  auto endpoint = resolve(addr);
  if (!endpoint) co_return std::unexpected(endpoint.error());
  const auto executor = co_await asio::this_coro::executor;
  ws.Start(strand->get_inner_executor());
  acceptor.emplace(executor);
  boost::system::error_code error;
  acceptor->open(endpoint->protocol(), error);
  if (!error) acceptor->set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor->bind(*endpoint, error);
  if (error) co_return base::fail(fmt::format("listen tcp {}: bind: {}", addr, errno_text(error.value())));
  acceptor->listen(asio::socket_base::max_listen_connections, error);
  if (error) co_return base::fail(fmt::format("listen tcp {}: listen: {}", addr, errno_text(error.value())));
  // Start-up is over: what it allocated and freed goes back to the system.
  ::malloc_trim(0);
  // A body is given its announced length at once; one of 128 KiB or more
  // comes from the system in a mapping of its own, so what has not arrived
  // yet takes no memory and all of it goes back when the request ends. The
  // threshold is fixed, for glibc would otherwise raise it to the size of
  // the first such block freed and put the next ones on the heap, where the
  // pages each slow body touches, in a different place every time, stay
  // with the program (hundreds of them took it past 60 MiB under a bound
  // of 16 MiB).
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  if (options.on_listening) options.on_listening(acceptor->local_endpoint().port());
  sweeper.emplace(executor);
  asio::co_spawn(executor, sweep(), asio::detached);

  asio::co_spawn(executor, [self, ctx]() -> asio::awaitable<void> {
    co_await ctx->done();
    self->stop();
  }, asio::detached);

  // Each connection runs on a strand of its own over the io_context itself
  // (one level of type erasure less on every operation than a strand of a
  // type-erased executor).
  auto& io = static_cast<asio::io_context&>(asio::query(strand->get_inner_executor(), asio::execution::context));
  auto backoff = std::chrono::milliseconds(5);
  while (true) {
    auto [accept_error, socket] = co_await acceptor->async_accept(asio::make_strand(io), use_tuple);
    if (watch->stopping()) co_return base::Result<>{};
    if (accept_error) {
      // Out of descriptors: make room at once, for the next try to succeed.
      if (accept_error == asio::error::no_descriptors || accept_error.value() == ENFILE) watch->makeRoom(true);
      // Out of descriptors or memory for a moment: wait and try again.
      asio::steady_timer pause(executor, backoff);
      co_await pause.async_wait(use_tuple);
      backoff = std::min(backoff * 2, std::chrono::milliseconds(1000));
      continue;
    }
    backoff = std::chrono::milliseconds(5);
    socket.set_option(tcp::no_delay(true), error);
    watch->accepted();
    watch->makeRoom(false);
    asio::co_spawn(socket.get_executor(), serveConnection(std::move(socket)), asio::detached);
  }
}

Server::Server(storage::Storage& store, ServerOptions options)
    : impl_(std::make_shared<Impl>(store, std::move(options))) {}

// The server's state may outlive it in connections still at work; the hub
// may not, so the live channel leaves it now.
Server::~Server() { impl_->ws.Stop(); }

void Server::PublishPrintJob(const printing::PrintJob& job) {
  response::JsonWriter w;
  w.begin_object().key("event").value("print_job").key("data");
  to_json(w, job);
  w.end_object();
  impl_->ws.Publish(websocket::FrameKind::printJob, w.take() + "\n");
}

void Server::route(std::string path, HandlerFunc handler, bool blocking) {
  impl_->router.add(std::move(path), std::move(handler), blocking);
}

asio::awaitable<base::Result<>> Server::ListenAndServe(std::shared_ptr<base::Context> ctx, std::string addr) {
  // The listener and the stop run on one strand, whatever thread calls.
  impl_->strand.emplace(asio::make_strand(co_await asio::this_coro::executor));
  co_return co_await asio::co_spawn(*impl_->strand, impl_->serve(std::move(ctx), std::move(addr)),
                                    asio::use_awaitable);
}

}  // namespace tankwright::web
