/*
 * Checks that parseId accepts a positive 64-bit decimal number in its plain spelling and nothing
 * else, so two different texts can't name the same row.
 */
#include <gtest/gtest.h>

#include "web/request/row_id.hpp"

namespace tankwright::web::request {
namespace {

TEST(RowId, OneSpellingPerRow) {
  const struct {
    const char* text;
    std::optional<std::int64_t> id;
  } cases[] = {
      {"1", 1},
      {"20574", 20574},
      {"9223372036854775807", 9223372036854775807},
      {"9223372036854775808", std::nullopt},  // beyond 64 bits
      {"99999999999999999999", std::nullopt},
      {"0", std::nullopt},  // no row has it
      {"00", std::nullopt},
      {"020574", std::nullopt},
      {"+20575", std::nullopt},
      {"-1", std::nullopt},
      {" 20576", std::nullopt},
      {"20576 ", std::nullopt},
      {"2 0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x1A", std::nullopt},
      {"12.0", std::nullopt},
      {"\xd9\xa1", std::nullopt},  // an Arabic-Indic one
      {"", std::nullopt},
  };
  // The quotes in the failure message make the cases with leading or trailing spaces, and the
  // empty one, readable.
  for (const auto& c : cases) EXPECT_EQ(parseId(c.text), c.id) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tankwright::web::request
