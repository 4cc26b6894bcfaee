#pragma once


#include "response/http_response.hpp"
#include "web/request/page_query.hpp"
#include "web/request/request.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::web::cylinders {

// The register of the shop's cylinders:
// /api/cylinders          GET lists (q, limit, offset) or gives one (id), POST adds, PUT changes;
// /api/cylinders/check    GET: the findings for a fill now (id, oxygen, tankPressure);
// /api/cylinders/rules    GET and PUT the shop's intervals and thresholds;
// /api/cylinders/import   POST a spreadsheet's CSV, all or nothing (dryRun=1 only checks);
// /api/cylinders/history  GET: every change of one cylinder (id), oldest first.
// Anything else is 405.
class Handler {
 public:
  explicit Handler(storage::Storage& store) : store(&store) {}

  response::Response HandleCylinders(const request::Request& r) const;
  response::Response HandleCheck(const request::Request& r) const;
  response::Response HandleRules(const request::Request& r) const;
  response::Response HandleImport(const request::Request& r) const;
  response::Response HandleHistory(const request::Request& r) const;

 private:
  response::Response handleList(const request::Request& r) const;
  response::Response handleOne(const std::string& id) const;
  response::Response handleSave(const request::Request& r, bool update) const;

  storage::Storage* store;
};

inline Handler NewHandler(storage::Storage& store) { return Handler(store); }

}  // namespace tankwright::web::cylinders
