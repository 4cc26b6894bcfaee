#include "web/measurements/signoff/signature_svg.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "base/html_escape.hpp"

namespace tankwright::web::signoff {

namespace {

// One decimal, without a trailing ".0" or a negative zero.
void appendNumber(std::string& out, double value) {
  const double tenths = std::round(value * 10);
  if (std::fmod(tenths, 10) == 0) {
    fmt::format_to(std::back_inserter(out), "{}", static_cast<long>(tenths / 10));
  } else {
    fmt::format_to(std::back_inserter(out), "{:.1f}", tenths / 10);
  }
}

}  // namespace

std::string pathData(const SignatureBody& signature) {
  const double scale = std::min(boxWidth / signature.Width, boxHeight / signature.Height);
  const double left = (boxWidth - signature.Width * scale) / 2;
  const double top = (boxHeight - signature.Height * scale) / 2;
  std::string path;
  for (const auto& stroke : signature.Strokes) {
    if (stroke.empty()) continue;
    for (std::size_t i = 0; i < stroke.size(); ++i) {
      // Points the pointer left the field with are kept at its edge.
      const double x = std::clamp(stroke[i].x, 0.0, signature.Width) * scale + left;
      const double y = std::clamp(stroke[i].y, 0.0, signature.Height) * scale + top;
      path += i == 0 ? 'M' : (i == 1 ? 'L' : ' ');
      appendNumber(path, x);
      path += ' ';
      appendNumber(path, y);
    }
    // A dot: a line of no length, which the round cap draws.
    if (stroke.size() == 1) path += "l0 0";
  }
  return path;
}

std::string svgDocument(std::string_view path, std::string_view title) {
  return fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 {} {}\" width=\"{}\" height=\"{}\">"
      "<title>{}</title><path d=\"{}\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\" stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\"/></svg>\n",
      boxWidth, boxHeight, boxWidth, boxHeight, base::html_escape(title), path);
}

}  // namespace tankwright::web::signoff
