#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "web/request/request.hpp"

namespace tankwright::web::request {

// What a list request asks for, with the bounds applied.
struct PageQuery {
  std::int64_t limit = 0;   // 1 to 200
  std::int64_t offset = 0;  // entries, not pages
  std::string search;       // empty: no search

  friend bool operator==(const PageQuery&, const PageQuery&) = default;
};

PageQuery pageQuery(const Request& r);

// A base-10 integer with an optional sign and nothing else around it;
// nothing when the text is not one or does not fit 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text);

}  // namespace tankwright::web::request
