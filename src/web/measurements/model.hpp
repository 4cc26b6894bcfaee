#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "record/fill.hpp"
#include "response/json_writer.hpp"
#include "storage/stores.hpp"

namespace tankwright::web::measurements {

// A request's body: the fill's fields and the cylinder it went into. Ids
// cross the API only as strings.
struct MeasurementBody {
  record::Fill Fill;
  std::string CylinderId;
};

// Reads a request body into v; false when it is unreadable.
bool decodeMeasurement(std::string_view body, MeasurementBody& v);

// One entry of the log: every key always, "helium" before "oxygen"; then the
// extras it carries.
void to_json(response::JsonWriter& w, const storage::LoggedFill& v);

// One page of the log and the number of matching entries over all pages;
// "items" is an array even when the page is empty.
struct ListResponse {
  const storage::FillPage* page;
};
void to_json(response::JsonWriter& w, const ListResponse& v);

}  // namespace tankwright::web::measurements
