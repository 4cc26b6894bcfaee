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

// Where a point of the field lands in the box: one scale for both axes,
// centred. Points the pointer left the field with are kept at its edge.
class Placement {
 public:
  explicit Placement(const SignatureBody& signature)
      : width(signature.Width),
        height(signature.Height),
        scale(std::min(boxWidth / width, boxHeight / height)),
        left((boxWidth - width * scale) / 2),
        top((boxHeight - height * scale) / 2) {}

  Point operator()(const Point& p) const {
    return {std::clamp(p.x, 0.0, width) * scale + left, std::clamp(p.y, 0.0, height) * scale + top};
  }

 private:
  double width;
  double height;
  double scale;
  double left;
  double top;
};

}  // namespace

std::string pathData(const SignatureBody& signature) {
  const Placement place(signature);
  std::string path;
  for (const auto& stroke : signature.Strokes) {
    if (stroke.empty()) continue;
    for (std::size_t i = 0; i < stroke.size(); ++i) {
      const Point p = place(stroke[i]);
      path += i == 0 ? 'M' : (i == 1 ? 'L' : ' ');
      appendNumber(path, p.x);
      path += ' ';
      appendNumber(path, p.y);
    }
    // A dot: a line of no length, which the round cap draws.
    if (stroke.size() == 1) path += "l0 0";
  }
  return path;
}

double drawnSpan(const SignatureBody& signature) {
  const Placement place(signature);
  double minX = boxWidth;
  double maxX = 0;
  double minY = boxHeight;
  double maxY = 0;
  for (const auto& stroke : signature.Strokes) {
    for (const auto& point : stroke) {
      const Point p = place(point);
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  return std::max({maxX - minX, maxY - minY, 0.0});
}

std::string svgDocument(std::string_view path, std::string_view title) {
  return fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 {} {}\" width=\"{}\" height=\"{}\">"
      "<title>{}</title><path d=\"{}\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\" stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\"/></svg>\n",
      boxWidth, boxHeight, boxWidth, boxHeight, base::html_escape(title), path);
}

}  // namespace tankwright::web::signoff
