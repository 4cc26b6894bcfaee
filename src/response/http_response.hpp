#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tankwright::response {

// An HTTP answer as the handlers build it; the server turns it into bytes.
struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Replaces every earlier value of the header.
  void set_header(std::string_view name, std::string value);
  const std::string* header(std::string_view name) const;
};

// A status with an empty body and no content type (e.g. 405).
Response Status(int status);

}  // namespace tankwright::response
