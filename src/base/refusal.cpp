/*
 * Maps each refusal code to the text the API writes for it, using the enum value as an index into
 * a table.
 */
#include "base/refusal.hpp"

#include <array>

namespace tankwright::base {

namespace {

// The order must match the enum Code entry for entry: a new code needs its name at the same
// position in both.
constexpr std::array<std::string_view, 38> names = {
    "invalid_json",
    "required",
    "too_long",
    "control_character",
    "out_of_range",
    "not_a_number",
    "not_a_whole_number",
    "not_a_material",
    "not_a_month",
    "two_digit_year",
    "too_early",
    "too_far_ahead",
    "not_a_day",
    "after_today",
    "from_after_to",
    "invalid_id",
    "not_utf8",
    "empty_file",
    "missing_column",
    "too_many_rows",
    "duplicate_serial",
    "unclosed_quote",
    "text_after_quote",
    "serial_taken",
    "cylinder_not_found",
    "cylinder_retired",
    "measurement_not_found",
    "already_signed",
    "signature_not_found",
    "signature_too_large",
    "too_many_strokes",
    "too_many_points",
    "bad_point",
    "no_stroke",
    "signature_too_small",
    "print_job_not_found",
    "print_queue_full",
    "store_failed",
};

// This relies on store_failed staying the last code. It compares the count only, so two swapped
// names would still compile.
static_assert(names.size() == static_cast<std::size_t>(Code::store_failed) + 1, "one name per code");

}  // namespace

// at() throws for a value outside the table, such as one cast from a stray number.
std::string_view codeName(Code code) { return names.at(static_cast<std::size_t>(code)); }

}  // namespace tankwright::base
