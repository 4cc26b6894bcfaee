#pragma once

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::web::mexport {

// /api/measurements/export: GET answers the entries of a period (from, to,
// q) as a CSV file for a spreadsheet in the settings' language, oldest first,
// written out batch by batch as it is read; anything else is 405.
class Handler {
 public:
  explicit Handler(storage::Storage& store) : store(&store) {}

  response::Response HandleExport(const request::Request& r) const;

 private:
  storage::Storage* store;
};

inline Handler NewHandler(storage::Storage& store) { return Handler(store); }

}  // namespace tankwright::web::mexport
