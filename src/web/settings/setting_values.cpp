/*
 * Answers a GET with the serial ports and printers to choose from, merging the configured devices
 * with those found now. Ports are listed first, and a failure there ends the request with 500
 * before printers or settings are looked at. The discovered names are added last, behind the
 * configured ones.
 */
#include <algorithm>

#include "base/logger.hpp"
#include "devices/printers.hpp"
#include "devices/serial_ports.hpp"
#include "response/write_json.hpp"
#include "storage/storage.hpp"
#include "web/settings/handler.hpp"
#include "web/settings/model.hpp"

namespace tankwright::web::settings {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::ranges::find(list, text) != list.end();
}

// Keeps the order of found and skips what list already holds, repeats within found included: COM3
// followed by the found COM1 and COM3 becomes COM3, COM1.
void appendNew(std::vector<std::string>& list, const std::vector<std::string>& found) {
  for (const auto& entry : found) {
    if (!contains(list, entry)) list.push_back(entry);
  }
}

}  // namespace

response::Response Handler::HandleSettingValues(const request::Request& r) const {
  if (r.method != "GET") return response::Status(405);
  response::Response w;
  const auto ports = devices::ListSerialPorts(discovery);
  if (!ports) {
    base::log("list serial ports failed: {}", ports.error());
    response::WriteJSON(w, 500, response::StatusResponse{"error", "read serial ports failed"});
    return w;
  }
  const auto printers = devices::ListPrinters(discovery);

  // The configured devices come first, attached or not, so the dialog can
  // always show the current choice.
  ResponseSettingValues values;
  // A failed settings read is tolerated: the lists then hold only discovered devices.
  if (const auto [stored, failure] = store->settings().GetSettings(); !failure) {
    if (!stored.SerialPort.empty()) values.SerialPorts.push_back(stored.SerialPort);
    if (!stored.Printer.empty()) values.Printers.push_back(stored.Printer);
  }
  appendNew(values.SerialPorts, *ports);
  appendNew(values.Printers, printers);
  response::WriteJSON(w, 200, values);
  return w;
}

}  // namespace tankwright::web::settings
