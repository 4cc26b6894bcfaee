#pragma once

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::web::mreport {

// /api/measurements/report: GET answers the fills of a period (from, to, q,
// as the export reads them) as the fill log on paper, a PDF in the
// settings' language with the divers' signatures, written out page by page
// as it is made; anything else is 405.
class Handler {
 public:
  explicit Handler(storage::Storage& store) : store(&store) {}

  response::Response HandleReport(const request::Request& r) const;

 private:
  storage::Storage* store;
};

inline Handler NewHandler(storage::Storage& store) { return Handler(store); }

}  // namespace tankwright::web::mreport
