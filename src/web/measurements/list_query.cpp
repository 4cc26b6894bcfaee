#include "web/measurements/list_query.hpp"

#include <ranges>

namespace tankwright::web::measurements {

std::expected<ListQuery, std::string_view> listQuery(const request::Request& r) {
  ListQuery query;
  query.page = request::pageQuery(r);
  if (const auto with = r.query("with")) {
    for (const auto extra : std::views::split(std::string_view(*with), ',')) {
      if (std::string_view(extra.begin(), extra.end()) == "cylinder") query.withCylinder = true;
    }
  }
  if (const auto cylinder = r.query("cylinder")) {
    query.cylinder = request::parseInteger(*cylinder);
    if (!query.cylinder) return std::unexpected("cylinder must be an id");
  }
  return query;
}

}  // namespace tankwright::web::measurements
