#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tankwright::base {

// Why a request was refused, in a form the page can put into its own
// language: a code and named values beside the English message. Answers
// whose words are fixed by the API's contract carry no code; every other
// refusal does. The codes, as the API writes them:
//
//   invalid_json                             a body that is no JSON of the fields
//   required            field                a field is empty
//   too_long            field, max           more than max characters
//   control_character   field                a control character in a text
//   out_of_range        field, min, max      a number outside [min, max]
//   not_a_number        field, value         text that is no number
//   not_a_whole_number  field, value         a number with a fraction
//   not_a_material      field, value         no material the register knows
//   not_a_month         field, value         no month (YYYY-MM and the like)
//   two_digit_year      field, value         a month with a two-digit year
//   too_early           field, min           a year before min
//   too_far_ahead       field, years         a month more than years ahead
//   not_a_day           field, value         no calendar day
//   after_today         field                a day after today
//   from_after_to                            a period that ends before it starts
//   invalid_id          field                text that is no id
//   not_utf8                                 an import line that is no UTF-8 text
//   empty_file                               an import without a header
//   missing_column      german, english      the header lacks a column
//   too_many_rows       max                  an import of more than max rows
//   duplicate_serial    serial, firstLine    a serial twice in one import
//   unclosed_quote                           a quoted cell without its end
//   text_after_quote                         text after a quoted cell
//   serial_taken        serial               another cylinder has the serial
//   cylinder_not_found                       no cylinder has the id
//   cylinder_retired                         a fill for a retired cylinder
//   measurement_not_found                    no entry has the id
//   already_signed                           the entry is signed already
//   signature_not_found                      the entry has no signature
//   signature_too_large max                  a signature body over max KiB
//   too_many_strokes    max                  a signature of more strokes
//   too_many_points     max                  a signature of more points
//   bad_point                                a point that is no two numbers
//   no_stroke                                no stroke of two points
//   signature_too_small                      a signature nobody could read
//   print_job_not_found                      no print job has the id
//   print_queue_full                         the print queue takes no job
//   store_failed                             the database failed (500)
enum class Code : std::uint8_t {
  invalid_json,
  required,
  too_long,
  control_character,
  out_of_range,
  not_a_number,
  not_a_whole_number,
  not_a_material,
  not_a_month,
  two_digit_year,
  too_early,
  too_far_ahead,
  not_a_day,
  after_today,
  from_after_to,
  invalid_id,
  not_utf8,
  empty_file,
  missing_column,
  too_many_rows,
  duplicate_serial,
  unclosed_quote,
  text_after_quote,
  serial_taken,
  cylinder_not_found,
  cylinder_retired,
  measurement_not_found,
  already_signed,
  signature_not_found,
  signature_too_large,
  too_many_strokes,
  too_many_points,
  bad_point,
  no_stroke,
  signature_too_small,
  print_job_not_found,
  print_queue_full,
  store_failed,
};

// The code as the API writes it ("not_a_month").
std::string_view codeName(Code code);

// One named value of a refusal: text, a whole number or a decimal.
struct Param {
  Param(std::string_view name, std::string_view text) : name(name), value(std::string(text)) {}
  Param(std::string_view name, std::int64_t number) : name(name), value(number) {}
  Param(std::string_view name, float number) : name(name), value(number) {}

  std::string_view name;  // a key the API writes, always a literal
  std::variant<std::string, std::int64_t, float> value;
};

struct Reason {
  Code code = Code::store_failed;
  std::vector<Param> params;
};

// A refusal with its English message, as checks return it.
struct Refused {
  std::string message;
  Reason reason;
};

inline Refused refuse(std::string message, Code code, std::initializer_list<Param> params = {}) {
  return Refused{std::move(message), Reason{code, params}};
}

}  // namespace tankwright::base
