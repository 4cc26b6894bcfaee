/*
 * Builds JSON text piece by piece in one string. Values, keys and opening brackets first pass
 * through separate(), which writes a comma if one is due. One flag is enough for any depth: an
 * opening bracket or a key clears it, and a closing bracket sets it again for whatever follows.
 * Nothing here checks the nesting, so the caller must close what it opens and write a key before
 * each value in an object.
 */
#include "response/json_writer.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace tankwright::response {

namespace {

// Printable ASCII other than the quote and the backslash needs no escape.
bool plain(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  while (!text.empty()) {
    // Names and keys are mostly plain: copy such runs in one piece.
    std::size_t run = 0;
    while (run < text.size() && plain(text[run])) ++run;
    out.append(text.data(), run);
    text.remove_prefix(run);
    if (text.empty()) break;

    const auto decoded = base::decode_utf8(text);
    if (!decoded) {
      // One replacement character for each byte that does not decode; dropping a single byte keeps
      // valid text right after it.
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = decoded->length;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (length == 1) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            out += fmt::format("\\u{:04x}", c);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
    } else if (decoded->code_point == 0x2028 || decoded->code_point == 0x2029) {
      // Both end lines in JavaScript source.
      out += decoded->code_point == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  out.push_back('"');
}

std::string format_float32(float number) {
  char buffer[64];
  const float magnitude = std::fabs(number);
  // Zero lies below 1e-6 too, but has to stay "0" and not become "0e+00".
  const bool exponent_form = magnitude != 0 && (magnitude < 1e-6f || magnitude >= 1e21f);
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number,
                                    exponent_form ? std::chars_format::scientific : std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  // "1e-07" reads better as "1e-7".
  const std::size_t n = text.size();
  // In "1e-07" the last four characters are e, -, 0 and 7, so n - 2 is the 0 to drop. "1e-10" has
  // no leading zero and stays, and positive exponents start at 21.
  if (exponent_form && n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') text.erase(n - 2, 1);
  return text;
}

// In {"a":1,"b":2} the value 1 leaves the flag set, so the comma comes out before "b".
void JsonWriter::separate() {
  if (need_comma_) out_.push_back(',');
  need_comma_ = true;
}

JsonWriter& JsonWriter::begin_object() {
  separate();
  out_.push_back('{');
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  out_.push_back('}');
  need_comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  separate();
  out_.push_back('[');
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_.push_back(']');
  need_comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_.push_back(':');
  // The value after the colon must not get a comma; its own call of separate() sets the flag again
  // for the next key.
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  separate();
  append_json_string(out_, text);
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  separate();
  // The longest 64-bit value has 19 digits and a minus sign, so to_chars cannot run out of room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out_.append(buffer, result.ptr);
  return *this;
}

JsonWriter& JsonWriter::value(float number) {
  separate();
  // JSON has no text for infinities or NaN; only a tampered database holds them.
  out_ += std::isfinite(number) ? format_float32(number) : "null";
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  separate();
  out_ += flag ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

}  // namespace tankwright::response
