#include "web/measurements/model.hpp"

#include "web/cylinders/model.hpp"
#include "web/request/json_body.hpp"

namespace tankwright::web::measurements {

void to_json(response::JsonWriter& w, const JsonMeasurement& v) {
  w.begin_object().key("id");
  if (v.Id) {
    w.value(*v.Id);
  } else {
    w.null();
  }
  w.key("timestamp").value(v.Timestamp);
  w.key("helium").value(v.Helium);
  w.key("oxygen").value(v.Oxygen);
  w.key("temperature").value(v.Temperature);
  w.key("pressure").value(v.Pressure);
  w.key("tankPressure").value(v.TankPressure);
  w.key("mod").value(v.Mod);
  w.key("blender").value(v.Blender);
  w.key("customer").value(v.Customer);
  if (v.Extras.Cylinder) {
    w.key("cylinder");
    cylinders::to_json(w, *v.Extras.Cylinder);
  }
  if (const auto& signature = v.Extras.Signature) {
    w.key("signature").begin_object().key("name").value(signature->Name).key("signedAt").value(signature->SignedAt);
    w.key("changedAfter").value(signature->ChangedAfter).end_object();
  }
  if (v.Extras.Corrections > 0) w.key("corrections").value(v.Extras.Corrections);
  w.end_object();
}

bool decodeMeasurement(std::string_view body, JsonMeasurement& v) {
  return request::DecodeJSON(body, {
                                       {"id", &v.Id},
                                       {"timestamp", &v.Timestamp},
                                       {"helium", &v.Helium},
                                       {"oxygen", &v.Oxygen},
                                       {"temperature", &v.Temperature},
                                       {"pressure", &v.Pressure},
                                       {"tankPressure", &v.TankPressure},
                                       {"mod", &v.Mod},
                                       {"blender", &v.Blender},
                                       {"customer", &v.Customer},
                                       {"cylinderId", &v.CylinderId},
                                   });
}

void to_json(response::JsonWriter& w, const ListResponse& v) {
  w.begin_object().key("items").begin_array();
  for (const auto& item : v.Items) to_json(w, item);
  w.end_array().key("total").value(v.Total);
  w.end_object();
}

std::vector<JsonMeasurement> ToJsonMeasurements(const std::vector<storage::Measurement>& records) {
  std::vector<JsonMeasurement> items;
  items.reserve(records.size());
  for (const auto& m : records) {
    items.push_back(JsonMeasurement{
        .Id = m.Id,
        .Timestamp = m.Timestamp,
        .Helium = m.Helium,
        .Oxygen = m.Oxygen,
        .Temperature = m.Temperature,
        .Pressure = m.Pressure,
        .TankPressure = m.TankPressure,
        .Mod = m.Mod,
        .Blender = m.Blender,
        .Customer = m.Customer,
        .CylinderId = {},
        .Extras = {},
    });
  }
  return items;
}

}  // namespace tankwright::web::measurements
