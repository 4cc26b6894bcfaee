#pragma once

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::printing {
class JobBook;
}

namespace tankwright::web::printjobs {

// /api/print/jobs: GET lists the print jobs of this run, newest first
// ({"jobs":[...]}); with ?id=N only that job, or 404 "print job not found".
class Handler {
 public:
  explicit Handler(const printing::JobBook& book) : book(&book) {}

  response::Response HandleJobs(const request::Request& r) const;

 private:
  const printing::JobBook* book;
};

}  // namespace tankwright::web::printjobs
