#pragma once

#include <span>

#include "assets/frontend.hpp"
#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::web {

// Serves the built-in front-end: "/" is index.html, files get their content
// type by extension and honour byte ranges, folders without their slash are
// redirected, a folder without index.html is listed, anything else is 404.
class StaticFiles {
 public:
  explicit StaticFiles(std::span<const assets::File> tree) : tree_(tree) {}

  response::Response serve(const request::Request& r) const;

 private:
  const assets::File* find(std::string_view name) const;
  bool is_folder(std::string_view name) const;
  response::Response list_folder(std::string_view name) const;

  std::span<const assets::File> tree_;
};

// The standard "404 page not found" answer.
response::Response NotFound();

}  // namespace tankwright::web
