/*
 * Builds the server and connects each API path to its handler. NewServer creates the Server and
 * passes AddEndpoints a callback that registers routes on it, so the route table does not depend
 * on the Server class itself. The routes are in place before the server is returned. The store and
 * the print queue are passed by reference and have to outlive the server.
 */
#include "web/backup/handler.hpp"
#include "printing/queue.hpp"
#include "web/cylinders/handler.hpp"
#include "web/endpoints.hpp"
#include "web/measurements/export/handler.hpp"
#include "web/measurements/handler.hpp"
#include "web/measurements/print/handler.hpp"
#include "web/measurements/report/handler.hpp"
#include "web/measurements/signoff/handler.hpp"
#include "web/mod/handler.hpp"
#include "web/printjobs/handler.hpp"
#include "web/server.hpp"
#include "web/settings/handler.hpp"
#include "web/shutdown/handler.hpp"
#include "web/version/handler.hpp"

namespace tankwright::web {

// The last argument of each add call is the blocking flag, true for work that should not hold up a
// connection thread. The lambdas capture their handlers by value because the locals here are gone
// once this function returns. The copies are shallow: the sign-off handler, for one, keeps a plain
// pointer to the store.
void AddEndpoints(const AddRoute& add, storage::Storage& store, printing::Queue& printQueue) {
  const auto measurementsHandler = measurements::NewHandler(store);
  add("/api/measurements",
      [measurementsHandler](const request::Request& r) { return measurementsHandler.HandleMeasurements(r); }, false);
  const auto measurementsPrint = mprint::NewHandler(store, printQueue);
  add("/api/measurements/print",
      [measurementsPrint](const request::Request& r) { return measurementsPrint.HandlePrint(r); }, false);
  const auto measurementsExport = mexport::NewHandler(store);
  add("/api/measurements/export",
      [measurementsExport](const request::Request& r) { return measurementsExport.HandleExport(r); }, false);
  add("/api/measurements/print/preview",
      [measurementsPrint](const request::Request& r) { return measurementsPrint.HandlePreview(r); }, false);
  // The handler keeps the address of the job book, so the reference from Jobs() must stay valid as
  // long as the route does.
  const printjobs::Handler printJobs(printQueue.Jobs());
  add("/api/print/jobs", [printJobs](const request::Request& r) { return printJobs.HandleJobs(r); }, false);
  add("/api/version", version::HandleVersion, false);
  const auto settingsHandler = settings::NewHandler(store);
  add("/api/settings", [settingsHandler](const request::Request& r) { return settingsHandler.HandleSettings(r); },
      false);
  add("/api/settings/values",
      [settingsHandler](const request::Request& r) { return settingsHandler.HandleSettingValues(r); }, true);
  add("/api/mod", mod::HandleCalculateMOD, false);
  add("/api/shutdown", shutdown::HandleShutdown, false);
  const auto report = mreport::NewHandler(store);
  add("/api/measurements/report", [report](const request::Request& r) { return report.HandleReport(r); }, false);
  // The variable may share its namespace's name because lookup before :: ignores variables.
  // Further down in this function, signoff without :: means the handler.
  const auto signoff = signoff::NewHandler(store);
  add("/api/measurements/signature", [signoff](const request::Request& r) { return signoff.HandleSignature(r); },
      false);
  add("/api/measurements/history", [signoff](const request::Request& r) { return signoff.HandleHistory(r); }, false);
  const auto cylinders = cylinders::NewHandler(store);
  add("/api/cylinders", [cylinders](const request::Request& r) { return cylinders.HandleCylinders(r); }, false);
  add("/api/cylinders/check", [cylinders](const request::Request& r) { return cylinders.HandleCheck(r); }, false);
  add("/api/cylinders/rules", [cylinders](const request::Request& r) { return cylinders.HandleRules(r); }, false);
  add("/api/cylinders/history", [cylinders](const request::Request& r) { return cylinders.HandleHistory(r); }, false);
  // Thousands of rows in one transaction: not on the connections' thread.
  add("/api/cylinders/import", [cylinders](const request::Request& r) { return cylinders.HandleImport(r); }, true);
  // Copying a long log takes longer than a request should hold a connection thread.
  const auto backupHandler = backup::NewHandler(store);
  add("/api/backup", [backupHandler](const request::Request& r) { return backupHandler.HandleBackup(r); }, true);
}

std::unique_ptr<Server> NewServer(storage::Storage& store, printing::Queue& printQueue, ServerOptions options) {
  auto server = std::make_unique<Server>(store, std::move(options));
  // The callback captures the local unique_ptr by reference, which is sound only because
  // AddEndpoints calls it at once and does not keep it. Storing it for later would leave a
  // dangling reference after the return.
  AddEndpoints([&server](std::string path, HandlerFunc handler,
                         bool blocking) { server->route(std::move(path), std::move(handler), blocking); },
               store, printQueue);
  return server;
}

}  // namespace tankwright::web
