#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "response/json_writer.hpp"
#include "storage/cylinder_records.hpp"
#include "storage/measurement.hpp"

namespace tankwright::web::measurements {

// One log entry as the API carries it, both ways. Ids cross the API only as
// strings.
struct JsonMeasurement {
  std::optional<std::string> Id;
  std::int64_t Timestamp = 0;
  float Helium = 0;
  float Oxygen = 0;
  float Temperature = 0;
  float Pressure = 0;
  std::int32_t TankPressure = 0;
  std::int32_t Mod = 0;
  std::string Blender;
  std::string Customer;
  // Read from requests only: the cylinder the fill went into.
  std::string CylinderId;
  // Written only when the list is asked for them.
  storage::FillExtras Extras;
};

// Every key always, "helium" before "oxygen"; then the extras it carries.
void to_json(response::JsonWriter& w, const JsonMeasurement& v);

// Reads a request body into v; false when it is unreadable.
bool decodeMeasurement(std::string_view body, JsonMeasurement& v);

// One page of the log and the number of matching entries over all pages.
struct ListResponse {
  std::vector<JsonMeasurement> Items;
  std::int64_t Total = 0;
};

// "items" is an array even when the page is empty.
void to_json(response::JsonWriter& w, const ListResponse& v);

std::vector<JsonMeasurement> ToJsonMeasurements(const std::vector<storage::Measurement>& records);

}  // namespace tankwright::web::measurements
