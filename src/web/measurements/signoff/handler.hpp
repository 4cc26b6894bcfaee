#pragma once

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::web::signoff {

// The diver's sign-off and the trail of corrections:
// /api/measurements/signature  POST signs an entry once; GET (id) answers the signature as SVG;
// /api/measurements/history    GET (id): the entry's corrections, oldest first.
// Anything else is 405.
class Handler {
 public:
  explicit Handler(storage::Storage& store) : store(&store) {}

  response::Response HandleSignature(const request::Request& r) const;
  response::Response HandleHistory(const request::Request& r) const;

 private:
  response::Response sign(const request::Request& r) const;
  response::Response image(const request::Request& r) const;

  storage::Storage* store;
};

inline Handler NewHandler(storage::Storage& store) { return Handler(store); }

}  // namespace tankwright::web::signoff
