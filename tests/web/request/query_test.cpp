/*
 * Checks how Request::query looks up and decodes one name in the raw query string.
 */
#include <gtest/gtest.h>

#include "web/request/request.hpp"

namespace tankwright::web::request {
namespace {

TEST(RequestQuery, FirstDecodedValueOfAName) {
  Request r;
  // A bad escape or a semicolon drops that pair alone; a name without "=" counts as empty.
  r.raw_query = "q=M%C3%BCller+Co&limit=5&limit=7&bad=%zz&semi=1;2&offset&empty=&x=%41";
  EXPECT_EQ(r.query("q"), "Müller Co");
  EXPECT_EQ(r.query("limit"), "5");
  EXPECT_EQ(r.query("bad"), std::nullopt);
  EXPECT_EQ(r.query("semi"), std::nullopt);
  EXPECT_EQ(r.query("offset"), "");
  EXPECT_EQ(r.query("empty"), "");
  EXPECT_EQ(r.query("x"), "A");
  EXPECT_EQ(r.query("missing"), std::nullopt);
}

}  // namespace
}  // namespace tankwright::web::request
