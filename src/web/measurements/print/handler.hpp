#pragma once

#include <optional>
#include <string>

#include "printing/print_payload.hpp"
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
// at once, with the job's address in Location; the job's way through the
// printer is kept in the queue's job book.
// /api/measurements/print/preview: POST answers the same request with the
// label as an SVG image instead, queueing nothing.
class Handler {
 public:
  Handler(storage::Storage& store, printing::Queue& queue) : store(&store), queue(&queue) {}

  response::Response HandlePrint(const request::Request& r) const;
  response::Response HandlePreview(const request::Request& r) const;

 private:
  // The request's job, or the answer that refuses it. Both endpoints go
  // through here, so a preview is refused exactly where a print would be.
  struct Prepared {
    std::optional<printing::PrintPayload> payload;
    std::string measurementId;  // the stored entry's
    response::Response refusal;
  };
  Prepared prepare(const request::Request& r) const;

  storage::Storage* store;
  printing::Queue* queue;
};

inline Handler NewHandler(storage::Storage& store, printing::Queue& queue) { return Handler(store, queue); }

}  // namespace tankwright::web::mprint
