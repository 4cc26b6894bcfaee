#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/refusal.hpp"
#include "web/request/page_query.hpp"

namespace tankwright::web::measurements {

// A list request: the page, and what it asks for beyond the entries' own
// ten keys.
struct ListQuery {
  request::PageQuery page;
  bool withCylinder = false;   // with=cylinder: the cylinder of each linked entry
  bool withSignature = false;  // with=signature: signatures and corrections
  std::optional<std::int64_t> cylinder;  // cylinder=N: only the fills of that cylinder
  // from, to: the period, as an export reads it (request::period)
  std::int64_t from = std::numeric_limits<std::int64_t>::min();
  std::int64_t to = std::numeric_limits<std::int64_t>::max();
  std::string serialKey;  // serial=…: its key (cylinders::serialKey); empty: every fill

  friend bool operator==(const ListQuery&, const ListQuery&) = default;
};

// Reads the page as every list does, "with" as a comma-separated list of
// extras (names it does not know are passed over), "cylinder", the period
// and "serial"; the refusal when cylinder is no id or the period is wrong.
std::expected<ListQuery, base::Refused> listQuery(const request::Request& r);

}  // namespace tankwright::web::measurements
