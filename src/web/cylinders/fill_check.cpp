#include "web/cylinders/fill_check.hpp"

#include "base/calendar.hpp"
#include "storage/storage.hpp"
#include "web/request/page_query.hpp"

namespace tankwright::web::cylinders {

std::expected<storage::CylinderLink, Refusal> linkForFill(storage::Storage& store, std::string_view cylinderId,
                                                          std::int64_t timestamp, float oxygen,
                                                          std::int32_t tankPressure) {
  const auto id = request::parseInteger(cylinderId);
  if (!id) return std::unexpected(Refusal{400, "cylinder not found"});
  auto cylinder = store.GetCylinder(*id);
  if (!cylinder) return std::unexpected(Refusal{500, cylinder.error().message()});
  if (!*cylinder) return std::unexpected(Refusal{400, "cylinder not found"});
  if ((*cylinder)->Retired) return std::unexpected(Refusal{400, "cylinder is retired"});
  auto rules = store.GetCylinderRules();
  if (!rules) return std::unexpected(Refusal{500, rules.error().message()});
  return storage::CylinderLink{
      .CylinderId = *id,
      .Serial = (*cylinder)->Serial,
      .Findings = ::tankwright::cylinders::findings(**cylinder, *rules, base::localDay(timestamp), oxygen, tankPressure),
  };
}

}  // namespace tankwright::web::cylinders
