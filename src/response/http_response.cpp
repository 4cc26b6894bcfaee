/*
 * Keeps headers as a list in insertion order, with names matched regardless of letter case.
 */
#include "response/http_response.hpp"

#include <algorithm>

#include <boost/beast/core/string.hpp>

namespace tankwright::response {

// The new value goes to the end, so replacing a header also moves it.
void Response::set_header(std::string_view name, std::string value) {
  std::erase_if(headers, [&](const auto& h) { return boost::beast::iequals(h.first, name); });
  headers.emplace_back(std::string(name), std::move(value));
}

// The pointer leads into headers and holds only until that list changes; null means absent.
const std::string* Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (boost::beast::iequals(key, name)) return &value;
  }
  return nullptr;
}

Response Status(int status) { return Response{.status = status, .headers = {}, .body = {}, .stream = {}}; }

}  // namespace tankwright::response
