/*
 * Settles the page size in millimetres and checks it against the limits libharu sets in points.
 */
#include "printing/page_bounds.hpp"

#include <fmt/format.h>
#include <hpdf.h>

#include "printing/cell_layout.hpp"

namespace tankwright::printing {

namespace {

// A4 portrait in points.
constexpr double a4Width = 595.28;
constexpr double a4Height = 841.89;

bool inRange(double mm) {
  // The limits themselves are allowed; a NaN fails both comparisons and so is out of range.
  const double points = mm / mmPerPoint;
  return points >= HPDF_MIN_PAGE_SIZE && points <= HPDF_MAX_PAGE_SIZE;
}

}  // namespace

PageSize documentPage(PageSize requested) {
  // One bad side replaces both: 100 x 0 becomes a full A4 page, not 100 x 297.
  if (requested.Width > 0 && requested.Height > 0) return requested;
  return {a4Width * mmPerPoint, a4Height * mmPerPoint};
}

std::optional<base::Error> pageSizeError(PageSize page) {
  if (inRange(page.Width) && inRange(page.Height)) return std::nullopt;
  return base::Error(fmt::format("page size {}x{} mm is outside the PDF writer's range of {:.2f} to {:.0f} mm",
                                 page.Width, page.Height, HPDF_MIN_PAGE_SIZE * mmPerPoint,
                                 HPDF_MAX_PAGE_SIZE * mmPerPoint));
}

}  // namespace tankwright::printing
