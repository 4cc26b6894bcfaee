#pragma once

#include <expected>
#include <string>

#include "base/refusal.hpp"

namespace tankwright::fillbook {

// Why an operation did not happen: the caller's mistake with its status,
// message and reason (400 "cylinder is retired" cylinder_retired, 404, 409),
// or with status 500 the database's failure, its message the error's text for
// the log and its reason store_failed.
struct Refusal {
  int status = 500;
  std::string message;
  base::Reason reason;
};

template <class T = void>
using Outcome = std::expected<T, Refusal>;

// Who acts on the record: for now the client's address.
struct Actor {
  std::string address;
};

}  // namespace tankwright::fillbook
