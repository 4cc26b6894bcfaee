#pragma once

#include "response/http_response.hpp"
#include "web/request/request.hpp"

namespace tankwright::storage {
class Storage;
}
namespace tankwright::printing {
class Queue;
}

namespace tankwright::web::mprint {

// /api/measurements/print: POST queues a label for a stored entry and answers
// at once; how the job ends shows only in the log.
class Handler {
 public:
  Handler(storage::Storage& store, printing::Queue& queue) : store(&store), queue(&queue) {}

  response::Response HandlePrint(const request::Request& r) const;

 private:
  storage::Storage* store;
  printing::Queue* queue;
};

inline Handler NewHandler(storage::Storage& store, printing::Queue& queue) { return Handler(store, queue); }

}  // namespace tankwright::web::mprint
