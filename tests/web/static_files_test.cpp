/*
 * Checks how files held in memory are served: content types, redirects, directory listings, misses
 * and byte ranges. get() builds a request, hands it to a StaticFiles over the small tree below and
 * returns the answer, so no server or disk takes part. The expected bodies and sizes follow from
 * the tree's contents, and a change there has to be carried into the tests.
 */
#include "web/static_files.hpp"

#include <gtest/gtest.h>

namespace tankwright::web {
namespace {

// The font's content starts with a NUL byte, so its length is given explicitly; without it the
// view would be empty. notes has no extension and is there for the plain text fallback.
const assets::File tree[] = {
    {"assets/app.css", "body{}"},
    {"assets/app.js", "console.log(1)"},
    {"assets/font.woff2", std::string_view("\0\1\2", 3)},
    {"index.html", "<!doctype html><p>0123456789</p>"},
    {"notes", "plain words"},
};

// Path and query are handed over separately and the path is already decoded, so a question mark or
// line break in it is part of the name.
response::Response get(std::string path, std::vector<std::pair<std::string, std::string>> headers = {},
                       std::string query = "") {
  request::Request r;
  r.method = "GET";
  r.path = std::move(path);
  r.raw_query = std::move(query);
  r.headers = std::move(headers);
  return StaticFiles(tree).serve(r);
}

// A missing header comes back as a fixed word, which lets a table expect its absence and tells it
// from an empty value.
std::string header(const response::Response& w, std::string_view name) {
  const auto* value = w.header(name);
  return value != nullptr ? *value : "<none>";
}

TEST(StaticFiles, FilesAndContentTypes) {
  const struct {
    std::string path;
    std::string type;
    std::string body;
  } cases[] = {
      {"/", "text/html; charset=utf-8", "<!doctype html><p>0123456789</p>"},
      {"/assets/app.css", "text/css; charset=utf-8", "body{}"},
      {"/assets/app.js", "text/javascript; charset=utf-8", "console.log(1)"},
      {"/assets/font.woff2", "font/woff2", std::string("\0\1\2", 3)},
      {"/notes", "text/plain; charset=utf-8", "plain words"},
  };
  for (const auto& c : cases) {
    const auto w = get(c.path);
    EXPECT_EQ(w.status, 200) << c.path;
    EXPECT_EQ(header(w, "Content-Type"), c.type) << c.path;
    EXPECT_EQ(w.body, c.body) << c.path;
    EXPECT_EQ(w.header("Last-Modified"), nullptr);
  }
}

// A path ending in /index.html goes to its directory even when the tree has no such directory, as
// the encoded case shows. A directory gains its slash, a file loses one, and the query is carried
// along. The API paths that end up here are plain misses, without a redirect.
TEST(StaticFiles, RedirectsListingsAndMisses) {
  const struct {
    std::string path;
    std::string query;
    int status;
    std::string location;
  } cases[] = {
      {"/index.html", "", 301, "/"},
      {"/index.html", "lang=de", 301, "/?lang=de"},
      {"/assets", "", 301, "/assets/"},
      {"/notes/", "", 301, "/notes"},
      // The decoded path is encoded again: nothing in it can end the header
      // or turn into a query.
      {"/a b?c%/\r\nSet-Cookie: x/index.html", "q=1", 301, "/a%20b%3Fc%25/%0D%0ASet-Cookie:%20x/?q=1"},
      {"/missing", "", 404, "<none>"},
      {"/assets/missing.js", "", 404, "<none>"},
      {"/api/xyz", "", 404, "<none>"},
      {"/api/ws/", "", 404, "<none>"},
  };
  for (const auto& c : cases) {
    const auto w = get(c.path, {}, c.query);
    EXPECT_EQ(w.status, c.status) << c.path;
    EXPECT_EQ(header(w, "Location"), c.location) << c.path;
    if (c.status == 404) {
      EXPECT_EQ(w.body, "404 page not found\n");
    }
  }

  // assets has no index.html, so its files are listed, with links relative to the directory.
  const auto listing = get("/assets/");
  EXPECT_EQ(listing.status, 200);
  EXPECT_EQ(header(listing, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(listing.body,
            "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n"
            "<a href=\"app.css\">app.css</a>\n<a href=\"app.js\">app.js</a>\n"
            "<a href=\"font.woff2\">font.woff2</a>\n</pre>\n");
}

TEST(StaticFiles, ByteRanges) {
  // 32 bytes: 15 for the doctype, 3 for the opening tag, 10 digits and 4 for the closing tag. The
  // range from 28 on and the last 4 bytes are therefore the same text.
  const std::string page = "<!doctype html><p>0123456789</p>";
  const auto first = get("/", {{"Range", "bytes=0-9"}});
  EXPECT_EQ(first.status, 206);
  EXPECT_EQ(header(first, "Content-Range"), "bytes 0-9/" + std::to_string(page.size()));
  EXPECT_EQ(first.body, page.substr(0, 10));

  const auto suffix = get("/", {{"Range", "bytes=-4"}});
  EXPECT_EQ(suffix.status, 206);
  EXPECT_EQ(suffix.body, "</p>");

  const auto open_end = get("/", {{"Range", "bytes=28-"}});
  EXPECT_EQ(open_end.body, page.substr(28));

  const auto beyond = get("/", {{"Range", "bytes=500-600"}});
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(header(beyond, "Content-Range"), "bytes */" + std::to_string(page.size()));

  // Ranges that end before they start or use another unit are refused like those beyond the end,
  // not ignored.
  EXPECT_EQ(get("/", {{"Range", "bytes=5-2"}}).status, 416);
  EXPECT_EQ(get("/", {{"Range", "pages=1"}}).status, 416);
  // More than the whole file: the whole file, plainly.
  EXPECT_EQ(get("/", {{"Range", "bytes=0-,0-"}}).status, 200);

  // Bytes 0 to 1 are "<!" and bytes 4 to 5 are "ct". Each part repeats the file's own type, as the
  // answer's Content-Type is taken by the multipart form.
  const auto parts = get("/", {{"Range", "bytes=0-1,4-5"}});
  EXPECT_EQ(parts.status, 206);
  const auto type = header(parts, "Content-Type");
  ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary="));
  // The boundary is read from the answer, so the test does not depend on how it is chosen. The
  // first equals sign in the header is the one before it.
  const auto boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(parts.body, "--" + boundary + "\r\nContent-Range: bytes 0-1/" + std::to_string(page.size()) +
                            "\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<!\r\n--" + boundary +
                            "\r\nContent-Range: bytes 4-5/" + std::to_string(page.size()) +
                            "\r\nContent-Type: text/html; charset=utf-8\r\n\r\nct\r\n--" + boundary + "--\r\n");
}

}  // namespace
}  // namespace tankwright::web
