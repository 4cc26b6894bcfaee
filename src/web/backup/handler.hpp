#pragma once

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::web::backup {

// /api/backup: GET answers a consistent copy of the whole database as a file
// download, made while saves go on; anything else is 405. Taking the copy
// may take a while: the route is a blocking one.
class Handler {
 public:
  explicit Handler(storage::Storage& store) : store(&store) {}

  response::Response HandleBackup(const request::Request& r) const;

 private:
  storage::Storage* store;
};

inline Handler NewHandler(storage::Storage& store) { return Handler(store); }

}  // namespace tankwright::web::backup
