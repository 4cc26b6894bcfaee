/*
 * Converts requests and answers between Beast's types and the program's own. On the way in, a
 * target is split into a decoded path and a still encoded query, with a cheap scan tried before
 * the URL parser. On the way out, the status line and headers are built by hand in one string and
 * the body is passed on beside it; plain-text errors take the same way. The only state kept
 * between calls is the date text, one per thread.
 */
#include "web/http_conversion.hpp"

#include <charconv>
#include <chrono>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/url/grammar/charset.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/pchars.hpp>
#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tankwright::web {

namespace http = boost::beast::http;

// Made anew only when the second changes.
std::string_view httpDate() {
  // One copy per thread, so no lock is needed. The returned view holds until a later call on the
  // same thread renews the text; toWire copies it at once.
  thread_local std::chrono::sys_seconds made{};
  thread_local std::string text;
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  if (now != made || text.empty()) {
    text = fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", now);
    made = now;
  }
  return text;
}

namespace {

void appendNumber(std::string& out, std::uint64_t n) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits. No terminator is written, so
  // the end that to_chars returns bounds the copy.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void appendField(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ").append(value).append("\r\n");
}

// A target of path and query characters without "%" (most requests): its
// path and query as they stand, nothing to decode and nothing the URL
// grammar would refuse, so the parser is not needed.
std::optional<std::pair<std::string_view, std::string_view>> plainTarget(std::string_view target) {
  constexpr auto path_chars = boost::urls::pchars + '/';
  constexpr auto query_chars = path_chars + '?';
  if (!target.starts_with('/')) return std::nullopt;
  const char* const end = target.data() + target.size();
  const char* const at = boost::urls::grammar::find_if_not(target.data(), end, path_chars);
  if (at == end) return std::pair{target, std::string_view()};
  // The scan stopped at "?" or at a character the parser has to judge. "/a?b=1" gives "/a" and
  // "b=1"; "/a%20b" stops at "%" and gives nothing here.
  if (*at != '?' || boost::urls::grammar::find_if_not(at + 1, end, query_chars) != end) return std::nullopt;
  return std::pair{std::string_view(target.data(), at), std::string_view(at + 1, end)};
}

bool ownedByServer(std::string_view name) {
  return boost::beast::iequals(name, "Date") || boost::beast::iequals(name, "Connection") ||
         boost::beast::iequals(name, "Content-Length");
}

}  // namespace

std::optional<request::Request> toRequest(BeastRequest& req) {
  request::Request r;
  r.method = std::string(req.method_string());
  const std::string_view target = req.target();
  if (const auto plain = plainTarget(target)) {
    r.path = plain->first;
    r.raw_query = plain->second;
  } else if (target.starts_with('/')) {
    const auto url = boost::urls::parse_origin_form(target);
    if (!url) return std::nullopt;
    r.path = url->path();
    // The query stays encoded: decoding it before it is split would turn a "%26" inside a value
    // into a separator.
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

WireResponse toWire(response::Response w, unsigned version, bool head_request, bool keep_alive) {
  WireResponse wire;
  std::string& out = wire.head;
  out.reserve(160);
  out.append("HTTP/");
  // 11 becomes "1.1": the tens digit is the major version, the ones digit the minor.
  out.push_back(static_cast<char>('0' + version / 10));
  out.push_back('.');
  out.push_back(static_cast<char>('0' + version % 10));
  out.push_back(' ');
  appendNumber(out, static_cast<unsigned>(w.status));
  out.push_back(' ');
  out.append(http::obsolete_reason(static_cast<http::status>(w.status)));
  out.append("\r\n");
  for (const auto& [name, value] : w.headers) {
    if (!ownedByServer(name)) appendField(out, name, value);
  }
  appendField(out, "Date", httpDate());
  // HTTP/1.1 keeps a connection open unless told otherwise, 1.0 closes it
  // unless told otherwise.
  if (version >= 11 && !keep_alive) appendField(out, "Connection", "close");
  if (version < 11 && keep_alive) appendField(out, "Connection", "keep-alive");
  // Answers that can have no body carry no length either.
  const bool bodiless = w.status / 100 == 1 || w.status == 204 || w.status == 304;
  if (!bodiless) {
    out.append("Content-Length: ");
    appendNumber(out, w.body.size());
    out.append("\r\n");
  }
  out.append("\r\n");
  // Moved only after its size went into Content-Length, so a HEAD answer still states the length
  // of what it leaves out.
  if (!head_request) wire.body = std::move(w.body);
  return wire;
}

WireResponse plainError(int status, std::string_view text, unsigned version) {
  response::Response w;
  w.status = status;
  w.set_header("Content-Type", "text/plain; charset=utf-8");
  w.body = fmt::format("{} {}", status, text);
  return toWire(std::move(w), version, false, false);
}

}  // namespace tankwright::web
