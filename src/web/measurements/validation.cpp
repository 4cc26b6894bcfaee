/*
 * Range and text checks for a fill, each answering with a message or an empty view. The two
 * functions at the end string them together: validateCreate covers a whole new entry,
 * validateUpdate only the id and the fields a correction may change. The messages are constant
 * text, so the returned views stay valid after the record is gone.
 */
#include "web/measurements/validation.hpp"

#include "base/text_checks.hpp"

namespace tankwright::web::measurements {

namespace {

// A fill's names go onto its label and into the CSV export and the fill
// log's PDF: characters that break those are refused.
std::string_view printable(std::string_view text, std::string_view message) {
  return base::hasControlCharacter(text) ? message : std::string_view();
}


}  // namespace

std::string_view ValidateTimestamp(std::int64_t timestamp) {
  // Zero counts as not given, so the earliest accepted time is one second into 1970.
  if (timestamp == 0) return "timestamp is required";
  if (timestamp < 0 || timestamp > maxTimestamp) return "timestamp must be between 1970 and 2100";
  return {};
}

std::string_view ValidateOxygenHelium(float oxygen, float helium) {
  // Zero is refused for oxygen but allowed for helium, which a mix may lack.
  if (oxygen <= 0.0f || oxygen > 100.0f) return "oxygen must be between 0 and 100";
  if (helium < 0.0f || helium > 100.0f) return "helium must be between 0 and 100";
  // The sum rounds as a 32-bit float, so 60.5 + 40 fails and 60 + 40 passes.
  const float sum = oxygen + helium;
  if (sum > 100.0f) return "oxygen + helium cannot exceed 100%";
  return {};
}

std::string_view ValidateTemperature(float temperature) {
  if (temperature < -50.0f || temperature > 100.0f) return "temperature must be between -50 and 100";
  return {};
}

std::string_view ValidatePressure(float pressure) {
  if (pressure <= 0.0f || pressure > 10000.0f) return "pressure must be between 0 and 10000";
  return {};
}

std::string_view ValidateTankPressure(std::int32_t tankPressure) {
  if (tankPressure < 1 || tankPressure > 350) return "tank pressure must be between 1 and 350";
  return {};
}

std::string_view ValidateMod(std::int32_t mod) {
  if (mod < 6 || mod > 150) return "mod must be between 6 and 150";
  return {};
}

std::string_view ValidateBlender(std::string_view blender) {
  if (blender.empty()) return "blender is required";
  // The size is in bytes: 20 two-byte letters fill the limit.
  if (blender.size() > maxNameBytes) return "blender must not exceed 40 characters";
  return {};
}

std::string_view ValidateCustomer(std::string_view customer) {
  if (customer.empty()) return "customer is required";
  if (customer.size() > maxNameBytes) return "customer must not exceed 40 characters";
  return {};
}

std::string_view validateCreate(const record::Fill& m) {
  // The list is built before the loop starts, so every check runs even when the first one fails;
  // none may rely on an earlier one having passed. The order only decides which message is
  // returned, and an empty or overlong name is reported ahead of its control characters.
  for (const auto message :
       {ValidateTimestamp(m.Timestamp), ValidateOxygenHelium(m.Oxygen, m.Helium), ValidateTemperature(m.Temperature),
        ValidatePressure(m.Pressure), ValidateTankPressure(m.TankPressure), ValidateMod(m.Mod),
        ValidateBlender(m.Blender), printable(m.Blender, blenderControl), ValidateCustomer(m.Customer),
        printable(m.Customer, customerControl)}) {
    if (!message.empty()) return message;
  }
  return {};
}

std::string_view validateUpdate(const record::Fill& m) {
  // The id is tested for presence before it is read; a missing and an empty one get the same
  // answer.
  if (!m.Id || m.Id->empty()) return "id required for update";
  for (const auto message : {ValidateTankPressure(m.TankPressure), ValidateMod(m.Mod), ValidateBlender(m.Blender),
                             printable(m.Blender, blenderControl), ValidateCustomer(m.Customer),
                             printable(m.Customer, customerControl)}) {
    if (!message.empty()) return message;
  }
  return {};
}

}  // namespace tankwright::web::measurements
