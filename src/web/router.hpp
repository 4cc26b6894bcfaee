#pragma once

#include <functional>
#include <string>
#include <vector>

#include "response/http_response.hpp"
#include "web/request/request.hpp"
#include "web/static_files.hpp"

namespace tankwright::web {

using HandlerFunc = std::function<response::Response(const request::Request&)>;

// Exact-path routes for every method; every other path goes to the
// front-end's files. Each handler decides which methods it serves.
class Router {
 public:
  explicit Router(StaticFiles files) : files_(files) {}

  // A blocking handler may wait for a long time (a child process): the
  // server runs it away from the threads that serve the connections.
  void add(std::string path, HandlerFunc handler, bool blocking = false);

  // Routes a request whose path is already in clean form.
  response::Response route(const request::Request& r) const;
  bool blocking(const request::Request& r) const;

 private:
  struct Route {
    std::string path;
    HandlerFunc handler;
    bool blocking;
  };
  std::vector<Route> routes_;
  StaticFiles files_;
};

// The permanent redirect for a path that is not in clean form (query kept).
response::Response redirectToClean(const request::Request& r, const std::string& clean);

}  // namespace tankwright::web
