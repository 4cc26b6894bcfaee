// Label texts from UTF-8 to Windows-1252: one byte per character (or per
// byte that is not UTF-8), never a NUL, and every byte other than "?" must
// be the Windows-1252 code of the character it stands for. The oracle reads
// the output back through the code page's own table.

#include <array>

#include "base/utf8.hpp"
#include "fuzz_support.hpp"
#include "printing/cp1252.hpp"

using namespace tankwright;

namespace {

// The characters of 0x80-0x9F (0 where the code page leaves a hole); every
// other byte stands for the code point of the same number.
constexpr std::array<char32_t, 32> upper = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t decode(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F ? upper[byte - 0x80] : byte; }

bool representable(char32_t c) {
  if (c == 0) return false;
  for (unsigned byte = 1; byte < 256; ++byte) {
    if (decode(static_cast<unsigned char>(byte)) == c) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = fuzz::text(data, size);
  const std::string output = printing::cp1252(input);

  std::size_t at = 0;
  while (!input.empty()) {
    FUZZ_CHECK(at < output.size());
    const auto byte = static_cast<unsigned char>(output[at++]);
    const auto c = base::decode_utf8(input);
    if (!c) {
      FUZZ_CHECK(byte == '?');
      input.remove_prefix(1);
      continue;
    }
    input.remove_prefix(c->length);
    if (byte == '?') {
      FUZZ_CHECK(c->code_point == U'?' || !representable(c->code_point));
    } else {
      FUZZ_CHECK(byte != 0 && decode(byte) == c->code_point);
    }
  }
  FUZZ_CHECK(at == output.size());
  return 0;
}
