#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "base/context.hpp"
#include "base/error.hpp"
#include "storage/storage.hpp"
#include "web/router.hpp"
#include "web/websocket/handler.hpp"

namespace tankwright::printing {
class Queue;
struct PrintJob;
}

namespace tankwright::web {

// How long an HTTP connection may take; live connections keep only their
// heartbeat. Past a deadline the connection is closed without an answer.
struct Deadlines {
  std::chrono::milliseconds header{30'000};  // from the header's first byte to its end
  std::chrono::milliseconds body{30'000};    // from the header's end to the body's
  std::chrono::milliseconds idle{300'000};   // keep-alive, waiting for the next request
  std::chrono::milliseconds sweep{1'000};    // how often they are checked
};

struct ServerOptions {
  websocket::Timing websocket;
  Deadlines deadlines;
  // Open HTTP connections at which the longest-idle ones, then the oldest
  // unfinished ones, make room for a new one; 0: 90 % of the soft
  // open-file limit.
  std::size_t connection_limit = 0;
  // The most the bodies of all requests in flight hold together; a request
  // whose body would pass it is answered 503 (see body_budget.hpp).
  std::size_t body_bound = 16 << 20;
  // Called with the bound port once the listener is open (tests bind port 0).
  std::function<void(unsigned short)> on_listening;
};

// The HTTP/1.1 server: JSON endpoints, the live channel and the front-end.
class Server {
 public:
  Server(storage::Storage& store, ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Adds an exact-path route (before serving starts). Blocking handlers run
  // on a small pool of their own, so a stuck child process holds up only
  // its own request.
  void route(std::string path, HandlerFunc handler, bool blocking = false);

  // Serves on addr ("0.0.0.0:21171") until ctx is cancelled, then stops
  // listening and closes idle connections; requests in progress finish and
  // WebSocket connections are left alone. No error after such a stop; the
  // listener's error when it cannot be opened.
  boost::asio::awaitable<base::Result<>> ListenAndServe(std::shared_ptr<base::Context> ctx, std::string addr);

  // Tells every live client of a change of a print job ("print_job"). Safe
  // from any thread; never waits.
  void PublishPrintJob(const printing::PrintJob& job);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// A server with every endpoint of the program; print jobs go to printQueue.
std::unique_ptr<Server> NewServer(storage::Storage& store, printing::Queue& printQueue, ServerOptions options = {});

// The endpoint list logged at start.
extern const std::string_view endpoint_list;

}  // namespace tankwright::web
