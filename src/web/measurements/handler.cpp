#include "web/measurements/handler.hpp"

#include "base/logger.hpp"
#include "response/write_json.hpp"
#include "storage/storage.hpp"
#include "web/measurements/model.hpp"
#include "web/measurements/query.hpp"
#include "web/measurements/validation.hpp"
#include "web/request/json_body.hpp"

namespace tankwright::web::measurements {

namespace {

response::Response answer(int status, std::string_view error = {}) {
  response::Response w;
  response::WriteJSON(w, status, response::StatusResponse{error.empty() ? "ok" : "error", error});
  return w;
}

}  // namespace

response::Response Handler::HandleMeasurements(const request::Request& r) const {
  if (r.method == "GET") return handleList(r);
  if (r.method == "POST") return handleCreate(r);
  if (r.method == "PUT") return handleUpdate(r);
  return response::Status(405);
}

response::Response Handler::handleList(const request::Request& r) const {
  const auto page = pageQuery(r);
  // Read before the page: should the log change in between, the answer is
  // kept under a version that is already gone and never served.
  const auto version = store->LogVersion();
  if (version) {
    if (auto kept = pages->find(page, *version)) return std::move(*kept);
  }
  auto listed = store->ListMeasurements(page.limit, page.offset, page.search);
  if (!listed) {
    base::log("list failed: {}", listed.error());
    return answer(500, "list failed");
  }
  response::Response w;
  response::WriteJSON(w, 200, ListResponse{.Items = ToJsonMeasurements(listed->items), .Total = listed->total});
  if (version) pages->keep(page, *version, w);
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
  if (auto saved = store->SaveMeasurement(record); !saved) {
    base::log("persist failed: {}", saved.error());
    return answer(500, "persist failed");
  }
  return answer(201);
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
  if (auto saved = store->SaveMeasurement(record); !saved) {
    base::log("update failed: {}", saved.error());
    return answer(500, "update failed");
  }
  return answer(200);
}

}  // namespace tankwright::web::measurements
