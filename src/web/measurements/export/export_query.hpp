#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/refusal.hpp"
#include "storage/stores.hpp"
#include "web/request/request.hpp"

namespace tankwright::web::mexport {

// What an export asks for: the entries and the file's name.
struct ExportQuery {
  storage::MeasurementRange range;
  std::string filename;
  std::optional<std::chrono::year_month_day> first;  // none: from the log's start
  std::chrono::year_month_day last;                  // today when not given
};

// Reads the period (request::period), q and serial as the list does; the
// file's name ends in extension. The error is the answer's refusal.
std::expected<ExportQuery, base::Refused> exportQuery(const request::Request& r, std::string_view extension = "csv");

}  // namespace tankwright::web::mexport
