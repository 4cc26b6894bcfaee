/*
 * Converts between the log's records and the API's JSON. Writing goes from a page to its items,
 * each passed to the entry overload, which adds extras only where the entry carries them. Reading
 * binds the keys to one MeasurementBody, used both for creating and for correcting an entry.
 */
#include "web/measurements/model.hpp"

#include "web/cylinders/model.hpp"
#include "web/request/json_body.hpp"

namespace tankwright::web::measurements {

void to_json(response::JsonWriter& w, const storage::LoggedFill& v) {
  const auto& m = v.Entry;
  w.begin_object().key("id");
  // An entry without an id still gets the key, with null.
  if (m.Id) {
    w.value(*m.Id);
  } else {
    w.null();
  }
  w.key("timestamp").value(m.Timestamp);
  w.key("helium").value(m.Helium);
  w.key("oxygen").value(m.Oxygen);
  w.key("temperature").value(m.Temperature);
  w.key("pressure").value(m.Pressure);
  w.key("tankPressure").value(m.TankPressure);
  w.key("mod").value(m.Mod);
  w.key("blender").value(m.Blender);
  w.key("customer").value(m.Customer);
  if (v.Extras.Cylinder) {
    w.key("cylinder");
    cylinders::to_json(w, *v.Extras.Cylinder);
  }
  if (const auto& signature = v.Extras.Signature) {
    w.key("signature").begin_object().key("name").value(signature->Name).key("signedAt").value(signature->SignedAt);
    w.key("changedAfter").value(signature->ChangedAfter).end_object();
  }
  // A count of 0 leaves the key out: an entry corrected twice carries "corrections": 2, one never
  // corrected has no such key.
  if (v.Extras.Corrections > 0) w.key("corrections").value(v.Extras.Corrections);
  w.end_object();
}

// True means only that the body could be read; the values are not judged here, so callers must run
// validateCreate or validateUpdate before using them.
bool decodeMeasurement(std::string_view body, MeasurementBody& v) {
  auto& f = v.Fill;
  return request::DecodeJSON(body, {
                                       {"id", &f.Id},
                                       {"timestamp", &f.Timestamp},
                                       {"helium", &f.Helium},
                                       {"oxygen", &f.Oxygen},
                                       {"temperature", &f.Temperature},
                                       {"pressure", &f.Pressure},
                                       {"tankPressure", &f.TankPressure},
                                       {"mod", &f.Mod},
                                       {"blender", &f.Blender},
                                       {"customer", &f.Customer},
                                       {"cylinderId", &v.CylinderId},
                                   });
}

// The response only points at the page, which must therefore live until the writing is done.
void to_json(response::JsonWriter& w, const ListResponse& v) {
  w.begin_object().key("items").begin_array();
  for (const auto& item : v.page->items) to_json(w, item);
  w.end_array().key("total").value(v.page->total);
  w.end_object();
}

}  // namespace tankwright::web::measurements
