// Whole numbers of the settings table (label width and height) as stored
// text: any text gives a 32-bit number without undefined behaviour, and the
// stored form of a number reads back as that number.

#include <cstring>

#include "fuzz_support.hpp"
#include "storage/settings.hpp"

using namespace tankwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::text(data, size);
  const std::int32_t value = storage::parseInt(text);
  FUZZ_CHECK(storage::parseInt(storage::formatInt(value)) == value);

  // A number the fuzzer picks, written as it is stored and as a person might.
  if (size >= 4) {
    std::int32_t picked = 0;
    std::memcpy(&picked, data, sizeof picked);
    const auto stored = storage::formatInt(picked);
    FUZZ_CHECK(storage::parseInt(stored) == picked);
    FUZZ_CHECK(storage::parseInt(" \t" + stored + " mm") == picked);
  }
  return 0;
}
