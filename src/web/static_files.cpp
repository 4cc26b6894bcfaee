/*
 * Maps a request path to an entry of the built-in file tree and turns it into a response. serve
 * first settles redirects to the one proper address of a file or folder, then falls back from a
 * folder to its index.html, to a listing, and finally to 404. File and folder lookups are both
 * binary searches, so the tree must be sorted by path.
 */
#include "web/static_files.hpp"

#include <algorithm>
#include <set>

#include <boost/url/encode.hpp>
#include <boost/url/rfc/pchars.hpp>
#include <fmt/format.h>

#include "web/byte_ranges.hpp"
#include "base/html_escape.hpp"
#include "web/location.hpp"

namespace tankwright::web {

namespace {

std::string_view content_type(std::string_view name, std::string_view data) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"},   {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},     {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".json", "application/json"},
      {".map", "application/json"},            {".svg", "image/svg+xml"},
      {".png", "image/png"},                   {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},                 {".gif", "image/gif"},
      {".webp", "image/webp"},                 {".avif", "image/avif"},
      {".ico", "image/vnd.microsoft.icon"},    {".woff", "font/woff"},
      {".woff2", "font/woff2"},                {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},   {".wasm", "application/wasm"},
      {".xml", "text/xml; charset=utf-8"},     {".pdf", "application/pdf"},
  };
  const auto dot = name.rfind('.');
  // A slash after the last dot means the dot belongs to a folder name: "v1.2/readme" has no
  // extension and is judged by its bytes.
  if (dot != std::string_view::npos && name.find('/', dot) == std::string_view::npos) {
    std::string extension(name.substr(dot));
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [ext, type] : types) {
      if (extension == ext) return type;
    }
  }
  // No known extension: text unless it holds bytes that text never has.
  const auto head = data.substr(0, 512);
  // Tab, line feed, carriage return, form feed and escape count as text. One zero byte within the
  // first 512 bytes makes the file binary, while an empty file is text.
  const bool binary = std::ranges::any_of(head, [](unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1b;
  });
  return binary ? "application/octet-stream" : "text/plain; charset=utf-8";
}

// A 301 is permanent and browsers may cache it, so only redirects that hold for good belong here.
response::Response redirect(std::string_view path, const request::Request& r) {
  response::Response w = response::Status(301);
  w.set_header("Location", redirectLocation(path, r));
  return w;
}

}  // namespace

response::Response NotFound() {
  response::Response w;
  w.status = 404;
  w.set_header("Content-Type", "text/plain; charset=utf-8");
  // Keeps browsers to the declared plain text type instead of guessing one from the body.
  w.set_header("X-Content-Type-Options", "nosniff");
  w.body = "404 page not found\n";
  return w;
}

// lower_bound gives the first path not less than name, which may be a different file, hence the
// comparison. The pointer refers into the tree and is not owned by the caller.
const assets::File* StaticFiles::find(std::string_view name) const {
  const auto it = std::ranges::lower_bound(tree_, name, {}, &assets::File::path);
  return it != tree_.end() && it->path == name ? &*it : nullptr;
}

// A folder exists only as a prefix of file paths. The added slash keeps "css" from matching
// "css.map", and since paths with a common prefix lie together, looking at the first path from
// "css/" onwards is enough.
bool StaticFiles::is_folder(std::string_view name) const {
  if (name.empty()) return true;
  const std::string prefix = std::string(name) + "/";
  const auto it = std::ranges::lower_bound(tree_, std::string_view(prefix), {}, &assets::File::path);
  return it != tree_.end() && it->path.starts_with(prefix);
}

response::Response StaticFiles::list_folder(std::string_view name) const {
  const std::string prefix = name.empty() ? std::string() : std::string(name) + "/";
  std::set<std::string> entries;
  for (const auto& file : tree_) {
    if (!file.path.starts_with(prefix)) continue;
    const auto rest = file.path.substr(prefix.size());
    const auto slash = rest.find('/');
    // Cuts the rest after its first slash: in folder "js", both "js/lib/a.js" and "js/lib/b.js"
    // become "lib/", which the set keeps once.
    entries.insert(std::string(slash == std::string_view::npos ? rest : rest.substr(0, slash + 1)));
  }
  response::Response w;
  w.set_header("Content-Type", "text/html; charset=utf-8");
  w.body = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
  for (const auto& entry : entries) {
    const auto href = boost::urls::encode(entry, boost::urls::pchars);
    w.body += fmt::format("<a href=\"{}\">{}</a>\n", base::html_escape(href), base::html_escape(entry));
  }
  w.body += "</pre>\n";
  return w;
}

response::Response StaticFiles::serve(const request::Request& r) const {
  const std::string_view path = r.path;
  // Drops the 10 characters of "index.html" but keeps the slash, so "/docs/index.html" leads to
  // "/docs/".
  if (path.ends_with("/index.html")) return redirect(path.substr(0, path.size() - 10), r);

  // The path must hold at least its leading slash, because substr(1) throws on an empty one.
  std::string_view name = path.substr(1);  // relative to the top folder
  const bool slash = name.ends_with('/');
  if (slash) name.remove_suffix(1);

  const assets::File* file = find(name);
  if (file != nullptr && slash) return redirect("/" + std::string(name), r);
  if (file == nullptr && is_folder(name)) {
    // Relative links need the slash: "a.css" on a page at "/docs" would resolve to "/a.css". The
    // top folder is left out because "/" gives an empty name with slash false and would be
    // redirected to "//".
    if (!slash && !name.empty()) return redirect(std::string(path) + "/", r);
    file = find(name.empty() ? std::string_view("index.html") : std::string_view(std::string(name) + "/index.html"));
    if (file == nullptr) {
      // Found no index: list the folder instead.
      return list_folder(name);
    }
  }
  if (file == nullptr) return NotFound();

  response::Response w;
  w.set_header("Content-Type", std::string(content_type(file->path, file->data)));
  w.set_header("Accept-Ranges", "bytes");
  const std::string* range = r.header("Range");
  // No ETag or Last-Modified is set here that an If-Range could be compared with, so such a
  // request gets the whole file.
  if (range == nullptr || r.header("If-Range") != nullptr) {
    w.body = std::string(file->data);
    return w;
  }
  return serve_ranges(std::move(w), *range, file->data);
}

}  // namespace tankwright::web
