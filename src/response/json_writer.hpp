#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tankwright::response {

// Writes compact JSON into a string. Keys come out in the order the caller
// writes them; `<`, `>` and `&` stay as they are; 32-bit floats get the
// shortest text that reads back as the same float.
class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(std::int32_t number) { return value(std::int64_t{number}); }
  JsonWriter& value(float number);
  JsonWriter& value(bool flag);
  JsonWriter& null();

  const std::string& text() const noexcept { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate();
  std::string out_;
  bool need_comma_ = false;
};

// The shortest decimal text of a 32-bit float: plain notation for ordinary
// magnitudes, exponent form below 1e-6 and from 1e21 on.
std::string format_float32(float number);

// Appends text as a JSON string literal. Invalid UTF-8 becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

}  // namespace tankwright::response
