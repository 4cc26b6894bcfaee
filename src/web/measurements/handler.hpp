#pragma once


#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::web::measurements {

// /api/measurements: GET lists a page of the blender's log (q, limit,
// offset), POST creates an entry from a reading, PUT corrects the four
// fields the blender may change; anything else is 405.
class Handler {
 public:
  explicit Handler(storage::Storage& store) : store(&store) {}

  response::Response HandleMeasurements(const request::Request& r) const;

 private:
  response::Response handleList(const request::Request& r) const;
  response::Response handleCreate(const request::Request& r) const;
  response::Response handleUpdate(const request::Request& r) const;

  storage::Storage* store;
};

inline Handler NewHandler(storage::Storage& store) { return Handler(store); }

}  // namespace tankwright::web::measurements
