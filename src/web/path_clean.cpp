/*
 * Rebuilds a path from its segments, resolving dots on a stack: "/a//b/./../c/" becomes "/a/c/".
 */
#include "web/path_clean.hpp"

#include <vector>

namespace tankwright::web {

std::string cleanPath(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const auto segment = path.substr(start, end - start);
    if (segment == "..") {
      // A ".." with nothing left to remove is dropped, so "/../a" gives "/a" and the result never
      // climbs above the root.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string clean;
  for (const auto segment : segments) {
    clean.push_back('/');
    clean.append(segment);
  }
  if (clean.empty()) return "/";
  if (path.ends_with('/')) clean.push_back('/');
  return clean;
}

}  // namespace tankwright::web
