/*
 * Turns a list request's query parameters into one ListQuery or a refusal. The cylinder is checked
 * before the period, so when both are wrong the refusal speaks of the cylinder.
 */
#include "web/measurements/list_query.hpp"

#include <ranges>

#include "cylinders/serial.hpp"
#include "web/request/period.hpp"

namespace tankwright::web::measurements {

std::expected<ListQuery, base::Refused> listQuery(const request::Request& r) {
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
    // Without the parameter the filter stays unset. Text that is present but unreadable is
    // refused, since dropping it would silently list the fills of all cylinders.
    query.cylinder = request::parseInteger(*cylinder);
    if (!query.cylinder) {
      return std::unexpected(base::refuse("cylinder must be an id", base::Code::invalid_id, {{"field", "cylinder"}}));
    }
  }
  const auto period = request::period(r);
  if (!period) return std::unexpected(period.error());
  query.from = period->from;
  query.to = period->to;
  query.serialKey = cylinders::serialKey(r.query("serial").value_or(""));
  return query;
}

}  // namespace tankwright::web::measurements
