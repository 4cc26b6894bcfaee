/*
 * Translates between the API's JSON and the cylinder register's types. Bodies come in through
 * tables of JSON names and field addresses, so decoding fills the caller's object in place; the
 * ranges are left to the validation functions. Answers go out through to_json overloads that nest:
 * a list writes its cylinders, and a cylinder writes its findings, on the same writer. The output
 * follows the order of the calls, so a key must come directly before its value and each begin
 * needs its end.
 */
#include "web/cylinders/model.hpp"

#include "base/calendar.hpp"
#include "web/request/json_body.hpp"

namespace tankwright::web::cylinders {

bool decodeCylinder(std::string_view body, CylinderBody& v) {
  return request::DecodeJSON(body, {
                                       {"id", &v.Id},
                                       {"serial", &v.Fields.Serial},
                                       {"owner", &v.Fields.Owner},
                                       {"capacity", &v.Fields.Capacity},
                                       {"workingPressure", &v.Fields.WorkingPressure},
                                       {"material", &v.Fields.Material},
                                       {"hydroDue", &v.Fields.HydroDue},
                                       {"inspectionDue", &v.Fields.InspectionDue},
                                       {"oxygenCleanSince", &v.Fields.OxygenCleanSince},
                                       {"notes", &v.Fields.Notes},
                                       {"retired", &v.Fields.Retired},
                                   });
}

bool decodeRules(std::string_view body, model::Rules& v) {
  return request::DecodeJSON(body, {
                                       {"hydroMonths", &v.HydroMonths},
                                       {"inspectionMonths", &v.InspectionMonths},
                                       {"oxygenCleanMonths", &v.OxygenCleanMonths},
                                       {"oxygenThreshold", &v.OxygenThreshold},
                                       {"dueSoonDays", &v.DueSoonDays},
                                   });
}

// The severity is not stored in a finding but worked out from its code. A finding without a due
// month has no "due" key at all, so a reader must allow for its absence.
void to_json(response::JsonWriter& w, const model::Finding& v) {
  w.begin_object().key("code").value(model::codeName(v.code));
  w.key("severity").value(model::severityName(model::severity(v.code)));
  if (v.due) w.key("due").value(base::formatMonth(*v.due));
  w.end_object();
}

void to_json(response::JsonWriter& w, const std::vector<model::Finding>& v) {
  w.begin_array();
  for (const auto& f : v) to_json(w, f);
  w.end_array();
}

// The answer only points at its cylinder, so that object must exist until this returns.
void to_json(response::JsonWriter& w, const CylinderAnswer& v) {
  const model::Cylinder& c = *v.cylinder;
  // Ids go out as text, the form in which decodeCylinder takes them; a cylinder without an id gets
  // "0".
  w.begin_object().key("id").value(std::to_string(c.Id.value_or(0)));
  w.key("serial").value(c.Serial);
  w.key("owner").value(c.Owner);
  w.key("capacity").value(c.Capacity);
  w.key("workingPressure").value(c.WorkingPressure);
  w.key("material").value(c.Material);
  w.key("hydroDue").value(base::formatMonth(c.HydroDue));
  w.key("inspectionDue").value(base::formatMonth(c.InspectionDue));
  // A missing day is written as an empty string, so the key is there either way, unlike a
  // finding's "due".
  w.key("oxygenCleanSince").value(c.OxygenCleanSince ? base::formatDay(*c.OxygenCleanSince) : std::string());
  w.key("notes").value(c.Notes);
  w.key("retired").value(c.Retired);
  w.key("created").value(c.Created);
  w.key("changed").value(c.Changed);
  w.key("findings");
  to_json(w, v.findings);
  w.end_object();
}

void to_json(response::JsonWriter& w, const RulesAnswer& answer) {
  const model::Rules& v = answer.Rules;
  w.begin_object().key("hydroMonths").value(v.HydroMonths);
  w.key("inspectionMonths").value(v.InspectionMonths);
  w.key("oxygenCleanMonths").value(v.OxygenCleanMonths);
  w.key("oxygenThreshold").value(v.OxygenThreshold);
  w.key("dueSoonDays").value(v.DueSoonDays);
  w.end_object();
}

// The total is the caller's number, not the size of Items, so a page can hold 20 items of 133.
void to_json(response::JsonWriter& w, const CylinderList& v) {
  w.begin_object().key("items").begin_array();
  for (const auto& item : v.Items) to_json(w, item);
  w.end_array().key("total").value(v.Total);
  w.end_object();
}

void to_json(response::JsonWriter& w, const storage::CylinderLink& v) {
  w.begin_object().key("id").value(std::to_string(v.CylinderId)).key("serial").value(v.Serial).key("findings");
  to_json(w, v.Findings);
  w.end_object();
}

void to_json(response::JsonWriter& w, const FindingsAnswer& v) {
  w.begin_object().key("findings");
  to_json(w, v.Findings);
  w.end_object();
}

}  // namespace tankwright::web::cylinders
