#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tankwright::web::request {

// An HTTP request as the handlers see it.
struct Request {
  std::string method;
  std::string path;       // percent-decoded
  std::string raw_query;  // as sent, without the "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string address;  // the client's IP address, as a correction records it

  // The first value of the header, compared without regard to case.
  const std::string* header(std::string_view name) const;
  // The first value of a query parameter, decoded; nothing when absent.
  std::optional<std::string> query(std::string_view name) const;
};

// Decodes a query component: "+" is a blank, %XX a byte. Nothing for a
// malformed escape.
std::optional<std::string> unescape_query(std::string_view text);

}  // namespace tankwright::web::request
