#include "web/http_conversion.hpp"

#include <chrono>

#include <boost/url/parse.hpp>
#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tankwright::web {

namespace http = boost::beast::http;

namespace {

std::string http_date() {
  return fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT",
                     std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

}  // namespace

std::string httpDate() { return http_date(); }

std::optional<request::Request> toRequest(BeastRequest& req) {
  request::Request r;
  r.method = std::string(req.method_string());
  const std::string_view target = req.target();
  if (target.starts_with('/')) {
    const auto url = boost::urls::parse_origin_form(target);
    if (!url) return std::nullopt;
    r.path = url->path();
    r.raw_query = url->encoded_query();
  } else {
    const auto url = boost::urls::parse_absolute_uri(target);
    if (!url) return std::nullopt;
    r.path = url->path();
    if (r.path.empty()) r.path = "/";
    r.raw_query = url->encoded_query();
  }
  for (const auto& field : req) r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  r.body = std::move(req.body());
  return r;
}

BeastResponse toBeast(response::Response w, const BeastRequest& req, bool keep_alive) {
  BeastResponse res(static_cast<http::status>(w.status), req.version());
  for (auto& [name, value] : w.headers) res.insert(name, value);
  res.set(http::field::date, http_date());
  res.keep_alive(keep_alive);
  const auto size = w.body.size();
  if (req.method() == http::verb::head) {
    res.content_length(size);
  } else {
    res.body() = std::move(w.body);
    res.prepare_payload();
  }
  return res;
}

BeastResponse plainError(int status, std::string_view text, unsigned version) {
  BeastResponse res(static_cast<http::status>(status), version);
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  res.set(http::field::date, http_date());
  res.keep_alive(false);
  res.body() = fmt::format("{} {}", status, text);
  res.prepare_payload();
  return res;
}

}  // namespace tankwright::web
