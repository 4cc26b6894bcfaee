// Request bodies of POST /api/measurements/signature: whatever comes in, a
// body that is taken keeps the limits, its texts hold no control character,
// and its drawing stays inside the box with one moveto a stroke.

#include <algorithm>
#include <charconv>

#include "base/text_checks.hpp"
#include "fuzz_support.hpp"
#include "web/measurements/signoff/signature_body.hpp"
#include "web/measurements/signoff/signature_svg.hpp"

using namespace tankwright;
namespace so = web::signoff;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = so::readSignature(fuzz::text(data, size));
  if (!body) return 0;
  FUZZ_CHECK(!body->Name.empty());
  FUZZ_CHECK(!base::hasControlCharacter(body->Name) && !base::hasControlCharacter(body->Certification));
  FUZZ_CHECK(body->Width >= so::minFieldSize && body->Width <= so::maxFieldSize);
  FUZZ_CHECK(body->Height >= so::minFieldSize && body->Height <= so::maxFieldSize);
  FUZZ_CHECK(body->Strokes.size() <= so::maxStrokes);
  const auto path = so::pathData(*body);
  const auto strokes = std::ranges::count_if(body->Strokes, [](const so::Stroke& s) { return !s.empty(); });
  FUZZ_CHECK(std::ranges::count(path, 'M') == strokes);
  // Every number is a coordinate inside the box.
  const char* at = path.data();
  const char* end = path.data() + path.size();
  while (at < end) {
    if (*at == 'M' || *at == 'L' || *at == 'l' || *at == ' ') {
      ++at;
      continue;
    }
    double value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    FUZZ_CHECK(error == std::errc());
    FUZZ_CHECK(value >= 0 && value <= so::boxWidth);
    at = next;
  }
  return 0;
}
