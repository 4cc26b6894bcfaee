/*
 * Writes a History as JSON through a JsonWriter, keeping the revisions in the order they are
 * stored: nothing is sorted here, so the caller must supply them oldest first.
 */
#include "web/measurements/signoff/history_json.hpp"

#include <variant>

namespace tankwright::web::signoff {

namespace {

void value(response::JsonWriter& w, const storage::FieldValue& v) {
  std::visit([&](const auto& one) { w.value(one); }, v);
}

}  // namespace

void to_json(response::JsonWriter& w, const History& v) {
  w.begin_object().key("revisions").begin_array();
  // The pointer is followed unchecked, so it must be set; an empty list gives {"revisions":[]}.
  for (const auto& revision : *v.revisions) {
    w.begin_object().key("time").value(revision.Time).key("address").value(revision.Address);
    w.key("changes").begin_array();
    for (const auto& change : revision.Changes) {
      w.begin_object().key("field").value(change.Field).key("from");
      value(w, change.From);
      w.key("to");
      value(w, change.To);
      w.end_object();
    }
    w.end_array().end_object();
  }
  w.end_array().end_object();
}

}  // namespace tankwright::web::signoff
