#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/refusal.hpp"

namespace tankwright::web::signoff {

struct Point {
  double x = 0;
  double y = 0;
};
using Stroke = std::vector<Point>;

// A signature as the sign dialog sends it: the field's size and the strokes
// drawn in its coordinates.
struct SignatureBody {
  std::string Id;
  std::string Name;
  std::string Certification;
  double Width = 0;
  double Height = 0;
  std::vector<Stroke> Strokes;
};

inline constexpr std::size_t maxBodyBytes = 64 * 1024;
// The field's size, each way: from a pixel to far beyond any screen.
inline constexpr double minFieldSize = 1;
inline constexpr double maxFieldSize = 10000;
// How far a drawing must reach, scaled into the signature's box, across or
// down: less is a dot or a tap, not a signature.
inline constexpr double minDrawnSpan = 10;
inline constexpr std::size_t maxStrokes = 50;
inline constexpr std::size_t maxPoints = 5000;

// Reads and checks a body; the refusal of the first thing wrong with it.
std::expected<SignatureBody, base::Refused> readSignature(std::string_view body);

}  // namespace tankwright::web::signoff
