#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tankwright::web::mprint {

// The print dialog's request: which label for which entry, with the values
// the blender may have changed for the label.
struct PrintRequest {
  std::string Template;
  std::string Id;
  std::int64_t Timestamp = 0;
  float Oxygen = 0;
  float Helium = 0;
  std::int32_t TankPressure = 0;
  std::int32_t Mod = 0;
  std::string Customer;
};

// Reads a request body into req; false when it is unreadable.
bool decodePrintRequest(std::string_view body, PrintRequest& req);

// The message of the first failing check, or empty.
std::string_view validatePrint(const PrintRequest& req);

}  // namespace tankwright::web::mprint
