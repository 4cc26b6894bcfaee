/*
 * Checks the cylinder a fill names and builds the link stored with the fill. Findings do not
 * refuse it: they travel in the link.
 */
#include "web/cylinders/fill_check.hpp"

#include "base/calendar.hpp"
#include "storage/storage.hpp"
#include "web/request/page_query.hpp"

namespace tankwright::web::cylinders {

std::expected<storage::CylinderLink, Refusal> linkForFill(storage::Storage& store, std::string_view cylinderId,
                                                          std::int64_t timestamp, float oxygen,
                                                          std::int32_t tankPressure) {
  // Text that is no number gets the same answer as an unknown cylinder.
  const auto id = request::parseInteger(cylinderId);
  if (!id) return std::unexpected(Refusal{400, "cylinder not found"});
  auto found = store.GetCylinder(*id);
  // The outer result is the database's failure; an empty inner one means no such cylinder.
  if (!found) return std::unexpected(Refusal{500, found.error().message()});
  if (!*found) return std::unexpected(Refusal{400, "cylinder not found"});
  const auto& [cylinder, rules] = **found;
  if (cylinder.Retired) return std::unexpected(Refusal{400, "cylinder is retired"});
  return storage::CylinderLink{
      .CylinderId = *id,
      .Serial = cylinder.Serial,
      .Findings = ::tankwright::cylinders::findings(cylinder, rules, base::localDay(timestamp), oxygen, tankPressure),
  };
}

}  // namespace tankwright::web::cylinders
