/*
 * Picks a request's handler by comparing its path with the routes in the order they were added, so
 * the first of two equal paths wins. route and blocking share that rule and take no lock, so
 * adding must be over before requests are routed.
 */
#include "web/router.hpp"

#include "base/html_escape.hpp"
#include "web/location.hpp"

namespace tankwright::web {

void Router::add(std::string path, HandlerFunc handler, bool blocking) {
  routes_.push_back({std::move(path), std::move(handler), blocking});
}

response::Response Router::route(const request::Request& r) const {
  for (const auto& route : routes_) {
    if (route.path == r.path) return route.handler(r);
  }
  return files_.serve(r);
}

bool Router::blocking(const request::Request& r) const {
  for (const auto& route : routes_) {
    if (route.path == r.path) return route.blocking;
  }
  return false;
}

response::Response redirectToClean(const request::Request& r, const std::string& clean) {
  const std::string location = redirectLocation(clean, r);
  response::Response w = response::Status(301);
  w.set_header("Location", location);
  if (r.method == "GET" || r.method == "HEAD") {
    w.set_header("Content-Type", "text/html; charset=utf-8");
    // The location carries the request's query, so it is escaped before it enters the HTML.
    w.body = "<a href=\"" + base::html_escape(location) + "\">Moved Permanently</a>.\n\n";
  }
  return w;
}

}  // namespace tankwright::web
