#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "storage/cylinder_records.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::web::cylinders {

// Why a fill cannot name its cylinder: 400 with the message, or 500 with the
// database's failure for the caller's log line.
struct Refusal {
  int status;
  std::string message;
};

// The link of a fill to the cylinder cylinderId names, with the findings for
// the fill's local date, oxygen and tank pressure. An unknown or retired
// cylinder refuses the fill.
std::expected<storage::CylinderLink, Refusal> linkForFill(storage::Storage& store, std::string_view cylinderId,
                                                          std::int64_t timestamp, float oxygen,
                                                          std::int32_t tankPressure);

}  // namespace tankwright::web::cylinders
