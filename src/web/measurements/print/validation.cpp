/*
 * Checks a decoded print request: id and template here, the label's values through the measurement
 * checks.
 */
#include "web/measurements/print/print_request.hpp"
#include "web/measurements/validation.hpp"

namespace tankwright::web::mprint {

std::string_view validatePrint(const PrintRequest& req) {
  if (req.Id.empty()) return "ID required for print";
  if (req.Template != "analyze_label" && req.Template != "tank_label_mod" && req.Template != "tank_label_owner") {
    return "Invalid template, must be one of: analyze_label, tank_label_mod, tank_label_owner";
  }
  // The MOD is checked before the tank pressure here, unlike for a new entry.
  const auto& label = req.Label;
  // The braced list is evaluated in full before the loop starts, so all five checks run even if
  // the first fails. Their order decides only which message is returned: with bad oxygen and a bad
  // customer, the oxygen message wins.
  for (const auto message : {measurements::ValidateTimestamp(label.Timestamp),
                             measurements::ValidateOxygenHelium(label.Oxygen, label.Helium),
                             measurements::ValidateMod(label.Mod), measurements::ValidateTankPressure(label.TankPressure),
                             measurements::ValidateCustomer(label.Customer)}) {
    if (!message.empty()) return message;
  }
  return {};
}

}  // namespace tankwright::web::mprint
