#include "web/measurements/list_query.hpp"

#include <ranges>

namespace tankwright::web::measurements {

std::expected<ListQuery, std::string_view> listQuery(const request::Request& r) {
  ListQuery query;
  query.page = request::pageQuery(r);
  if (const auto with = r.query("with")) {
    for (const auto extra : std::views::split(std::string_view(*with), ',')) {
      const std::string_view name(extra.begin(), extra.end());
      if (name == "cylinder") query.withCylinder = true;
      if (name == "signature") query.withSignature = true;
    }
  }
  if (const auto cylinder = r.query("cylinder")) {
    query.cylinder = request::parseInteger(*cylinder);
    if (!query.cylinder) return std::unexpected("cylinder must be an id");
  }
  return query;
}

}  // namespace tankwright::web::measurements
