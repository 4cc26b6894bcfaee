/*
 * Checks that paths are brought to one rooted form: double slashes and dot segments go, ".." stops
 * at the root, a trailing slash stays ("/a/b/../" gives "/a/"), and "..." is an ordinary name.
 */
#include "web/path_clean.hpp"

#include <gtest/gtest.h>

namespace tankwright::web {
namespace {

TEST(CleanPath, CanonicalForms) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"/", "/"},           {"", "/"},           {"/api/version", "/api/version"}, {"//api//version", "/api/version"},
      {"/api/./version", "/api/version"},         {"/a/b/..", "/a"},               {"/a/b/../", "/a/"},
      {"/../..", "/"},      {"/assets/", "/assets/"}, {"/api/ws/", "/api/ws/"},     {"/./", "/"},
      {"/a/.../b", "/a/.../b"}, {"api", "/api"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPath(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tankwright::web
