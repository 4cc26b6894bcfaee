#pragma once

#include <vector>

#include "response/json_writer.hpp"
#include "storage/cylinder_records.hpp"

namespace tankwright::web::signoff {

// The changes of an entry or a cylinder, oldest first:
// {"revisions":[{"time":…,"address":"…","changes":[{"field":…,"from":…,"to":…}]}]}
struct History {
  const std::vector<storage::Revision>* revisions;
};

void to_json(response::JsonWriter& w, const History& v);

}  // namespace tankwright::web::signoff
