#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace tankwright::response {

// A body sent in pieces as it is made, so that memory stays flat however
// long it grows (the whole log as a file, a copy of the database). next
// appends the following piece to out and says whether more follow; an error
// ends the answer where it stands and the connection with it. A known size
// goes out as the length, otherwise the body is sent chunked.
struct BodyStream {
  std::function<base::Result<bool>(std::string& out)> next;
  std::optional<std::uint64_t> size;
};

// An HTTP answer as the handlers build it; the server turns it into bytes.
struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Set instead of body for a body made in pieces.
  std::optional<BodyStream> stream;

  // Replaces every earlier value of the header.
  void set_header(std::string_view name, std::string value);
  const std::string* header(std::string_view name) const;
};

// A status with an empty body and no content type (e.g. 405).
Response Status(int status);

}  // namespace tankwright::response
