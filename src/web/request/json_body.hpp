#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tankwright::web::request {

// Where one JSON key of a request body goes.
struct JsonField {
  using Target = std::variant<std::string*, std::optional<std::string>*, std::int32_t*, std::int64_t*, float*, bool*>;
  std::string_view name;
  Target target;
};

// The message of every body that cannot be read.
inline constexpr std::string_view invalid_json = "invalid json";

// Reads the first JSON value of body into the fields: keys match field names
// without regard to ASCII case (a later key wins), unknown keys are ignored,
// a missing key or null leaves the field as it is. False when the body is
// empty or malformed, is neither an object nor null, or holds a value of the
// wrong type or out of its field's range (a fraction or exponent for an
// integer field, a number beyond the 32-bit float range).
bool DecodeJSON(std::string_view body, std::initializer_list<JsonField> fields);

}  // namespace tankwright::web::request
