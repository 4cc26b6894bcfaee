#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "response/json_writer.hpp"
#include "storage/settings.hpp"

namespace tankwright::web::settings {

// The settings as the page sees them: the stored seven plus two that are
// never stored (read back as "" and 0, dropped on save).
struct AppSettings {
  std::string Language;
  std::string SerialPort;
  std::string Printer;
  std::string PrinterFooter;
  std::int32_t LabelWidth = 0;
  std::int32_t LabelHeight = 0;
  std::string LabelOrientation;
  std::string DefaultBlender;
  float DefaultPO2 = 0;
};

void to_json(response::JsonWriter& w, const AppSettings& v);

// Reads a request body into v; false when it is unreadable.
bool decodeAppSettings(std::string_view body, AppSettings& v);

AppSettings fromStored(const storage::Settings& s);
storage::Settings toStored(const AppSettings& v);

// The choices for the two device fields; both arrays always present.
struct ResponseSettingValues {
  std::vector<std::string> SerialPorts;
  std::vector<std::string> Printers;
};

void to_json(response::JsonWriter& w, const ResponseSettingValues& v);

}  // namespace tankwright::web::settings
