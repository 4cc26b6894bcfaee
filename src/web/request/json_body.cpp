/*
 * Decodes a JSON object into variables the caller names in a list of fields. DecodeJSON parses the
 * body, matches member names without regard to case and lets Assign store each value according to
 * its target's type. Unknown members are ignored. On failure some targets may already have been
 * written, so the caller must discard them all.
 */
#include "web/request/json_body.hpp"

#include <cmath>
#include <limits>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/stream_parser.hpp>

#include "base/utf8.hpp"

namespace tankwright::web::request {

namespace json = boost::json;

namespace {

// Accepts a whole number only if it fits T: for 32 bits 2147483647 passes and 2147483648 does not.
template <class T>
std::optional<T> integer(const json::value& v) {
  if (v.is_int64()) {
    const auto n = v.get_int64();
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(n);
  }
  if (v.is_uint64()) {
    const auto n = v.get_uint64();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(n);
  }
  return std::nullopt;  // fractions and exponents are parsed as doubles
}

struct Assign {
  const json::value& v;

  bool operator()(std::string* target) const {
    if (!v.is_string()) return false;
    *target = base::to_valid_utf8(v.get_string());
    return true;
  }
  bool operator()(std::optional<std::string>* target) const {
    if (!v.is_string()) return false;
    *target = base::to_valid_utf8(v.get_string());
    return true;
  }
  bool operator()(std::int32_t* target) const {
    const auto n = integer<std::int32_t>(v);
    if (n) *target = *n;
    return n.has_value();
  }
  bool operator()(std::int64_t* target) const {
    const auto n = integer<std::int64_t>(v);
    if (n) *target = *n;
    return n.has_value();
  }
  bool operator()(float* target) const {
    if (!v.is_number()) return false;
    // Narrowing can overflow: 1e39 fits a double but not a float, and is refused.
    const auto f = static_cast<float>(v.to_number<double>());
    if (!std::isfinite(f)) return false;
    *target = f;
    return true;
  }
  bool operator()(bool* target) const {
    if (!v.is_bool()) return false;
    *target = v.get_bool();
    return true;
  }
};

}  // namespace

bool DecodeJSON(std::string_view body, std::initializer_list<JsonField> fields) {
  // Small documents are built in this stack buffer. The resource must outlive the document that
  // uses it, so it is declared first.
  unsigned char buffer[4096];
  json::monotonic_resource resource(buffer, sizeof buffer);
  json::parse_options options;
  options.max_depth = 10000;
  options.allow_invalid_utf8 = true;
  json::stream_parser parser(json::storage_ptr(), options);
  parser.reset(&resource);
  boost::system::error_code error;
  parser.write_some(body.data(), body.size(), error);
  // A bare number such as 12 has no visible end until finish is called; an empty body fails here.
  if (!error && !parser.done()) parser.finish(error);
  if (error || !parser.done()) return false;
  const json::value document = parser.release();

  // A null body acts like an empty object: the targets keep their defaults.
  if (document.is_null()) return true;
  if (!document.is_object()) return false;
  for (const auto& member : document.get_object()) {
    for (const auto& field : fields) {
      if (!boost::algorithm::iequals(member.key(), field.name)) continue;
      // A null member leaves its target as it was; otherwise a repeated member overwrites the
      // earlier value.
      if (member.value().is_null()) break;
      if (!std::visit(Assign{member.value()}, field.target)) return false;
      break;
    }
  }
  return true;
}

}  // namespace tankwright::web::request
