// Request targets: path cleaning and routing. Whatever the target, its
// clean form is clean, a redirect leads to exactly that clean form (or the
// folder form of a front-end path), and only an exact API path reaches its
// handler.

#include <set>

#include <boost/url/parse.hpp>

#include "assets/frontend.hpp"
#include "fuzz_support.hpp"
#include "web/http_conversion.hpp"
#include "web/path_clean.hpp"
#include "web/router.hpp"

using namespace tankwright;

namespace {

const std::set<std::string, std::less<>> apiPaths = {
    "/api/measurements", "/api/measurements/print", "/api/version",  "/api/settings",
    "/api/settings/values", "/api/mod",             "/api/shutdown",
};

std::string reached;  // the path the last API handler was called with

const web::Router& router() {
  static const web::Router made = [] {
    web::Router r(web::StaticFiles(assets::Frontend()));
    for (const auto& path : apiPaths) {
      r.add(path, [](const web::request::Request& req) {
        reached = req.path;
        return response::Status(204);
      });
    }
    return r;
  }();
  return made;
}

bool clean(std::string_view path) {
  if (!path.starts_with('/') || path.find("//") != std::string_view::npos) return false;
  for (std::string_view rest = path; !rest.empty();) {
    rest.remove_prefix(1);
    const auto segment = rest.substr(0, rest.find('/'));
    if (segment == "." || segment == "..") return false;
    rest.remove_prefix(segment.size());
  }
  return true;
}

// A Location must be a URL of this server whose path, decoded, is path.
void checkLocation(const response::Response& w, std::string_view path, std::string_view query) {
  const std::string* location = w.header("Location");
  FUZZ_CHECK(location != nullptr);
  const auto url = boost::urls::parse_origin_form(*location);
  FUZZ_CHECK(url.has_value());
  FUZZ_CHECK(url->path() == path);
  FUZZ_CHECK(url->encoded_query() == query);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  web::BeastRequest req(boost::beast::http::verb::get, fuzz::text(data, size), 11);
  const auto r = web::toRequest(req);
  if (!r) return 0;

  const std::string cleaned = web::cleanPath(r->path);
  FUZZ_CHECK(clean(cleaned));
  FUZZ_CHECK(web::cleanPath(cleaned) == cleaned);
  if (cleaned != r->path) {
    const auto w = web::redirectToClean(*r, cleaned);
    FUZZ_CHECK(w.status == 301);
    checkLocation(w, cleaned, r->raw_query);
    return 0;
  }

  reached.clear();
  const auto w = router().route(*r);
  FUZZ_CHECK((w.status == 204) == apiPaths.contains(r->path));
  if (w.status == 204) {
    FUZZ_CHECK(reached == r->path);
  } else if (w.status == 301) {
    // Front-end folders gain their slash, files lose it, /index.html goes to its folder.
    const std::string* location = w.header("Location");
    FUZZ_CHECK(location != nullptr);
    std::string target = r->path;
    if (target.ends_with("/index.html")) {
      target.resize(target.size() - 10);
    } else if (target.ends_with('/')) {
      target.pop_back();
    } else {
      target.push_back('/');
    }
    checkLocation(w, target, r->raw_query);
  } else {
    FUZZ_CHECK(w.status == 200 || w.status == 404);
  }
  return 0;
}
