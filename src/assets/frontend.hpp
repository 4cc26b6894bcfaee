#pragma once

#include <span>
#include <string_view>

namespace tankwright::assets {

// One file of the built front-end, path relative to its top folder
// ("index.html", "assets/index-1a2b.js").
struct File {
  std::string_view path;
  std::string_view data;
};

// Every file of the front-end build, sorted by path. Built into the program.
std::span<const File> Frontend();

}  // namespace tankwright::assets
