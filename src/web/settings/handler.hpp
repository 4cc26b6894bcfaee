#pragma once

#include <utility>

#include "devices/discovery.hpp"
#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::web::settings {

// /api/settings (GET reads, PUT or POST saves) and /api/settings/values
// (GET: the serial ports and printers the settings dialog offers).
class Handler {
 public:
  explicit Handler(storage::Storage& store, devices::Discovery discovery = {})
      : store(&store), discovery(std::move(discovery)) {}

  response::Response HandleSettings(const request::Request& r) const;
  response::Response HandleSettingValues(const request::Request& r) const;

 private:
  response::Response handleGetSettings() const;
  response::Response handleSaveSettings(const request::Request& r) const;

  storage::Storage* store;
  devices::Discovery discovery;
};

inline Handler NewHandler(storage::Storage& store) { return Handler(store); }

}  // namespace tankwright::web::settings
