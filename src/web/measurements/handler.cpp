#include "web/measurements/handler.hpp"

#include <ctime>

#include "base/logger.hpp"
#include "response/write_json.hpp"
#include "storage/storage.hpp"
#include "web/measurements/model.hpp"
#include "web/cylinders/fill_check.hpp"
#include "web/measurements/list_query.hpp"
#include "web/measurements/validation.hpp"
#include "web/request/json_body.hpp"

namespace tankwright::web::measurements {

namespace {

response::Response answer(int status, std::string_view error = {}) {
  response::Response w;
  response::WriteJSON(w, status, response::StatusResponse{error.empty() ? "ok" : "error", error});
  return w;
}

// A fill whose cylinder cannot be taken: the client's mistake, or the
// database's failure under the operation's own message.
response::Response refused(const cylinders::Refusal& refusal, std::string_view failed) {
  if (refusal.status != 500) return answer(refusal.status, refusal.message);
  base::log("{}: {}", failed, refusal.message);
  return answer(500, failed);
}

}  // namespace

response::Response Handler::HandleMeasurements(const request::Request& r) const {
  if (r.method == "GET") return handleList(r);
  if (r.method == "POST") return handleCreate(r);
  if (r.method == "PUT") return handleUpdate(r);
  return response::Status(405);
}

response::Response Handler::handleList(const request::Request& r) const {
  const auto query = listQuery(r);
  if (!query) return answer(400, query.error());
  // Read before the page: should the log change in between, the answer is
  // kept under a version that is already gone and never served.
  const auto version = store->LogVersion();
  if (version) {
    if (auto kept = pages->find(*query, *version)) return std::move(*kept);
  }
  const auto& page = query->page;
  auto listed = query->cylinder ? store->ListCylinderFills(*query->cylinder, page.limit, page.offset)
                                : store->ListMeasurements(page.limit, page.offset, page.search);
  if (!listed) {
    base::log("list failed: {}", listed.error());
    return answer(500, "list failed");
  }
  ListResponse list{.Items = ToJsonMeasurements(listed->items), .Total = listed->total};
  if (query->withCylinder || query->withSignature) {
    std::vector<std::string> ids;
    for (const auto& m : listed->items) ids.push_back(m.Id.value_or(""));
    auto extras = store->ListFillExtras(ids, query->withCylinder, query->withSignature);
    if (!extras) {
      base::log("list failed: {}", extras.error());
      return answer(500, "list failed");
    }
    for (std::size_t i = 0; i < list.Items.size(); ++i) list.Items[i].Extras = std::move((*extras)[i]);
  }
  response::Response w;
  response::WriteJSON(w, 200, list);
  if (version) pages->keep(*query, *version, w);
  return w;
}

response::Response Handler::handleCreate(const request::Request& r) const {
  JsonMeasurement body;
  if (!decodeMeasurement(r.body, body)) return answer(400, request::invalid_json);
  if (const auto message = validateCreate(body); !message.empty()) return answer(400, message);

  // A new entry always gets a new row, whatever id the body named.
  const storage::Measurement record{
      .Id = std::nullopt,
      .Timestamp = body.Timestamp,
      .Oxygen = body.Oxygen,
      .Helium = body.Helium,
      .Temperature = body.Temperature,
      .Pressure = body.Pressure,
      .TankPressure = body.TankPressure,
      .Mod = body.Mod,
      .Blender = body.Blender,
      .Customer = body.Customer,
  };
  // Stop findings do not refuse the fill: the gas is in the cylinder
  // already, and the entry keeps what was found.
  std::optional<storage::CylinderLink> link;
  if (!body.CylinderId.empty()) {
    auto checked = cylinders::linkForFill(*store, body.CylinderId, record.Timestamp, record::round(record.Oxygen),
                                          record.TankPressure);
    if (!checked) return refused(checked.error(), "persist failed");
    link = std::move(*checked);
  }
  auto saved = store->SaveFill(record, link);
  if (!saved) {
    base::log("persist failed: {}", saved.error());
    return answer(500, "persist failed");
  }
  // The page asks the diver to sign the entry it has just saved.
  auto w = answer(201);
  w.set_header("Location", "/api/measurements/history?id=" + *saved);
  return w;
}

response::Response Handler::handleUpdate(const request::Request& r) const {
  JsonMeasurement body;
  if (!decodeMeasurement(r.body, body)) return answer(400, request::invalid_json);
  if (const auto message = validateUpdate(body); !message.empty()) return answer(400, message);

  // Saving an unknown id would change nothing, yet every live page would be
  // told the log had changed; say so instead.
  auto existing = store->GetMeasurement(*body.Id);
  if (!existing) {
    base::log("update failed: {}", existing.error());
    return answer(500, "update failed");
  }
  if (!*existing) return answer(404, "measurement not found");

  // Time and gas values are fixed once the entry exists.
  const storage::Measurement record{
      .Id = body.Id,
      .TankPressure = body.TankPressure,
      .Mod = body.Mod,
      .Blender = body.Blender,
      .Customer = body.Customer,
  };
  // An empty cylinder id leaves the link as it is; a new one is checked
  // against the entry's own date and gas and the corrected pressure.
  std::optional<storage::CylinderLink> link;
  if (!body.CylinderId.empty()) {
    auto current = store->ListFillExtras({*body.Id}, true, false);
    if (!current) {
      base::log("update failed: {}", current.error());
      return answer(500, "update failed");
    }
    const auto& linked = current->front().Cylinder;
    if (!linked || std::to_string(linked->CylinderId) != body.CylinderId) {
      auto checked = cylinders::linkForFill(*store, body.CylinderId, (*existing)->Timestamp, (*existing)->Oxygen,
                                            record.TankPressure);
      if (!checked) return refused(checked.error(), "update failed");
      link = std::move(*checked);
    }
  }
  // The correction and what it changed are kept together.
  auto saved = store->CorrectFill(record, link, r.address, static_cast<std::int64_t>(std::time(nullptr)));
  if (!saved) {
    base::log("update failed: {}", saved.error());
    return answer(500, "update failed");
  }
  return answer(200);
}

}  // namespace tankwright::web::measurements
