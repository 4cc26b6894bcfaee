#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cylinders/cylinder.hpp"
#include "cylinders/findings.hpp"
#include "cylinders/validation.hpp"
#include "response/json_writer.hpp"
#include "storage/cylinder_records.hpp"

namespace tankwright::web::cylinders {

namespace model = ::tankwright::cylinders;

// A cylinder as a request body carries it: the id that names it (text, as
// the API writes ids) and its fields as typed.
struct CylinderBody {
  std::optional<std::string> Id;
  model::CylinderInput Fields;
};

bool decodeCylinder(std::string_view body, CylinderBody& v);
bool decodeRules(std::string_view body, model::Rules& v);

// A cylinder with its findings, as every answer carries it.
struct CylinderAnswer {
  const model::Cylinder* cylinder;
  std::vector<model::Finding> findings;
};

void to_json(response::JsonWriter& w, const model::Finding& v);
void to_json(response::JsonWriter& w, const std::vector<model::Finding>& v);
void to_json(response::JsonWriter& w, const CylinderAnswer& v);
// The shop's rules as the API carries them.
struct RulesAnswer {
  model::Rules Rules;
};
void to_json(response::JsonWriter& w, const RulesAnswer& v);

struct CylinderList {
  std::vector<CylinderAnswer> Items;
  std::int64_t Total = 0;
};
void to_json(response::JsonWriter& w, const CylinderList& v);

// The cylinder of a fill in the log: id, serial and the findings at the fill.
void to_json(response::JsonWriter& w, const storage::CylinderLink& v);

struct FindingsAnswer {
  std::vector<model::Finding> Findings;
};
void to_json(response::JsonWriter& w, const FindingsAnswer& v);

}  // namespace tankwright::web::cylinders
