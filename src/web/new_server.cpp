#include "web/measurements/handler.hpp"
#include "web/measurements/print/handler.hpp"
#include "web/mod/handler.hpp"
#include "web/server.hpp"
#include "web/settings/handler.hpp"
#include "web/shutdown/handler.hpp"
#include "web/version/handler.hpp"

namespace tankwright::web {

std::unique_ptr<Server> NewServer(storage::Storage& store, printing::Queue& printQueue, ServerOptions options) {
  auto server = std::make_unique<Server>(store, std::move(options));
  const auto measurementsHandler = measurements::NewHandler(store);
  server->route("/api/measurements",
                [measurementsHandler](const request::Request& r) { return measurementsHandler.HandleMeasurements(r); });
  const auto measurementsPrint = mprint::NewHandler(store, printQueue);
  server->route("/api/measurements/print",
                [measurementsPrint](const request::Request& r) { return measurementsPrint.HandlePrint(r); });
  server->route("/api/version", version::HandleVersion);
  const auto settingsHandler = settings::NewHandler(store);
  server->route("/api/settings",
                [settingsHandler](const request::Request& r) { return settingsHandler.HandleSettings(r); });
  server->route(
      "/api/settings/values",
      [settingsHandler](const request::Request& r) { return settingsHandler.HandleSettingValues(r); },
      true);
  server->route("/api/mod", mod::HandleCalculateMOD);
  server->route("/api/shutdown", shutdown::HandleShutdown);
  return server;
}

}  // namespace tankwright::web
