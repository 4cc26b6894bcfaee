#include "web/measurements/export/export_query.hpp"

#include <fmt/format.h>

#include "base/calendar.hpp"
#include "cylinders/serial.hpp"
#include "web/request/period.hpp"

namespace tankwright::web::mexport {

std::expected<ExportQuery, base::Refused> exportQuery(const request::Request& r, std::string_view extension) {
  const auto period = request::period(r);
  if (!period) return std::unexpected(period.error());
  ExportQuery query;
  query.range.from = period->from;
  query.range.to = period->to;
  query.range.search = r.query("q").value_or("");
  query.range.serialKey = cylinders::serialKey(r.query("serial").value_or(""));
  query.first = period->first;
  query.last = period->last;
  query.filename = fmt::format("fillbook_{}_{}.{}", query.first ? base::formatDay(*query.first) : "start",
                               base::formatDay(query.last), extension);
  return query;
}

}  // namespace tankwright::web::mexport
