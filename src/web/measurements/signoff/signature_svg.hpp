#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/measurements/signoff/signature_body.hpp"

namespace tankwright::web::signoff {

// Every signature is kept in this box, whatever the size of the field it was
// drawn in: the fill log prints it in a cell of the same proportions.
inline constexpr double boxWidth = 300;
inline constexpr double boxHeight = 100;

// The strokes scaled into the box (one scale for both axes, centred) as
// compact SVG path data: "M12.5 40L13 41.5…" a stroke, one decimal.
std::string pathData(const SignatureBody& signature);

// How far the drawing reaches in the box: the larger of its width and its
// height there (0 for no point at all).
double drawnSpan(const SignatureBody& signature);

// The signature as an SVG image, titled with the diver's name and the time
// of signing.
std::string svgDocument(std::string_view path, std::string_view title);

}  // namespace tankwright::web::signoff
