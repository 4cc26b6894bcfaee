#include "web/measurements/handler.hpp"

#include "base/logger.hpp"
#include "fillbook/fill_book.hpp"
#include "response/write_json.hpp"
#include "storage/storage.hpp"
#include "web/measurements/list_query.hpp"
#include "web/measurements/model.hpp"
#include "web/measurements/validation.hpp"
#include "web/request/json_body.hpp"
#include "web/request/row_id.hpp"

namespace tankwright::web::measurements {

namespace {

response::Response answer(int status, std::string_view error = {}) {
  response::Response w;
  response::WriteJSON(w, status, response::StatusResponse{error.empty() ? "ok" : "error", error});
  return w;
}

// The client's mistake as it is, or the database's failure under the
// operation's own message.
response::Response refused(const fillbook::Refusal& refusal, std::string_view failed) {
  if (refusal.status != 500) return response::RefusedJSON(refusal.status, refusal.message, refusal.reason);
  base::log("{}: {}", failed, refusal.message);
  return answer(500, failed);
}

// A failed check: the contract's checks answer with their message alone,
// the control-character checks beside it with their code.
response::Response invalid(std::string_view message) {
  if (message == blenderControl || message == customerControl) {
    const std::string_view field = message == blenderControl ? "blender" : "customer";
    return response::RefusedJSON(400, message, {base::Code::control_character, {{"field", field}}});
  }
  return answer(400, message);
}

// The cylinder a body names, if any. Text that is no id names no cylinder
// (no row has id 0): it is refused like an unknown cylinder, after the
// entry's own checks.
std::optional<std::int64_t> cylinderOf(const MeasurementBody& body) {
  if (body.CylinderId.empty()) return std::nullopt;
  return request::parseId(body.CylinderId).value_or(0);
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
  if (!query) return response::RefusedJSON(400, query.error(), {base::Code::invalid_id, {{"field", "cylinder"}}});
  const auto& page = query->page;
  const storage::FillQuery fills{.limit = page.limit,
                                 .offset = page.offset,
                                 .search = page.search,
                                 .cylinder = query->cylinder,
                                 .withCylinder = query->withCylinder,
                                 .withSignature = query->withSignature};
  auto listed = store->fills().ListAnswer(
      fills, [](const storage::FillPage& found) { return response::JSONText(ListResponse{&found}); });
  if (!listed) {
    base::log("list failed: {}", listed.error());
    return answer(500, "list failed");
  }
  response::Response w;
  response::SetJSON(w, 200, std::move(*listed));
  return w;
}

response::Response Handler::handleCreate(const request::Request& r) const {
  MeasurementBody body;
  if (!decodeMeasurement(r.body, body)) return answer(400, request::invalid_json);
  if (const auto message = validateCreate(body.Fill); !message.empty()) return invalid(message);
  auto saved = fillbook::FillBook(*store).Record(body.Fill, cylinderOf(body));
  if (!saved) return refused(saved.error(), "persist failed");
  // The page asks the diver to sign the entry it has just saved.
  auto w = answer(201);
  w.set_header("Location", "/api/measurements/history?id=" + *saved);
  return w;
}

response::Response Handler::handleUpdate(const request::Request& r) const {
  MeasurementBody body;
  if (!decodeMeasurement(r.body, body)) return answer(400, request::invalid_json);
  if (const auto message = validateUpdate(body.Fill); !message.empty()) return invalid(message);
  // Time and gas values are fixed once the entry exists.
  const storage::Correction correction{.TankPressure = body.Fill.TankPressure,
                                       .Mod = body.Fill.Mod,
                                       .Blender = body.Fill.Blender,
                                       .Customer = body.Fill.Customer};
  auto corrected =
      fillbook::FillBook(*store).Correct(*body.Fill.Id, correction, cylinderOf(body), {.address = r.address});
  if (!corrected) return refused(corrected.error(), "update failed");
  return answer(200);
}

}  // namespace tankwright::web::measurements
