#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "record/fill.hpp"

namespace tankwright::web::mprint {

// The print dialog's request: which label for which entry, with the values
// the blender may have changed for the label.
struct PrintRequest {
  std::string Template;
  std::string Id;
  record::Fill Label;  // time, gas, tank pressure, MOD and customer as the label shows them
};

// Reads a request body into req; false when it is unreadable.
bool decodePrintRequest(std::string_view body, PrintRequest& req);

// The message of the first failing check, or empty.
std::string_view validatePrint(const PrintRequest& req);

}  // namespace tankwright::web::mprint
