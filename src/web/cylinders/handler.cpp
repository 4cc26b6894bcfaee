#include "web/cylinders/handler.hpp"

#include <charconv>
#include <cmath>
#include <ctime>

#include "base/calendar.hpp"
#include "base/logger.hpp"
#include "response/write_json.hpp"
#include "storage/storage.hpp"
#include "web/cylinders/import_csv.hpp"
#include "web/cylinders/model.hpp"
#include "web/cylinders/validation.hpp"
#include "web/request/json_body.hpp"
#include "web/request/page_query.hpp"
#include "web/request/row_id.hpp"

namespace tankwright::web::cylinders {

namespace {

// Logs a database failure and answers with the fixed message.
response::Response failed(std::string_view what, const base::Error& error) {
  base::log("{}: {}", what, error);
  return response::ErrorJSON(500, what);
}

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::chrono::year_month_day today() { return base::localDay(now()); }

// A plain decimal number: digits, one point, a sign; nothing else.
std::optional<float> parseNumber(std::string_view text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

struct ImportRefused {
  const std::vector<LineError>* lines;
};

void to_json(response::JsonWriter& w, const ImportRefused& v) {
  constexpr std::size_t listed = 50;
  w.begin_object().key("status").value("error").key("error").value("import refused").key("lines").begin_array();
  for (std::size_t i = 0; i < v.lines->size() && i < listed; ++i) {
    const auto& line = (*v.lines)[i];
    w.begin_object().key("line").value(static_cast<std::int64_t>(line.line)).key("error").value(line.error);
    w.end_object();
  }
  w.end_array().end_object();
}

struct ImportAnswer {
  storage::ImportCounts counts;
};

void to_json(response::JsonWriter& w, const ImportAnswer& answer) {
  const auto& v = answer.counts;
  w.begin_object().key("added").value(v.added).key("updated").value(v.updated).key("unchanged").value(v.unchanged);
  w.end_object();
}

}  // namespace

response::Response Handler::HandleCylinders(const request::Request& r) const {
  if (r.method == "GET") {
    if (const auto id = r.query("id")) return handleOne(*id);
    return handleList(r);
  }
  if (r.method == "POST") return handleSave(r, false);
  if (r.method == "PUT") return handleSave(r, true);
  return response::Status(405);
}

response::Response Handler::handleList(const request::Request& r) const {
  const auto page = request::pageQuery(r);
  const auto day = today();
  const PageKey key{page, day};
  // Read before the page: should the file change in between, the answer is
  // kept under a version that is already gone and never served.
  const auto version = store->LogVersion();
  if (version) {
    if (auto kept = pages->find(key, *version)) return std::move(*kept);
  }
  auto listed = store->ListCylinders(page.limit, page.offset, page.search);
  if (!listed) return failed("list failed", listed.error());
  CylinderList list{.Items = {}, .Total = listed->total};
  list.Items.reserve(listed->items.size());
  for (const auto& c : listed->items) {
    list.Items.push_back({&c, model::findings(c, listed->rules, day, std::nullopt, std::nullopt)});
  }
  response::Response w;
  response::WriteJSON(w, 200, list);
  if (version) pages->keep(key, *version, w);
  return w;
}

response::Response Handler::handleOne(const std::string& id) const {
  const auto number = request::parseId(id);
  if (!number) return response::ErrorJSON(400, request::invalid_id);
  auto found = store->GetCylinder(*number);
  if (!found) return failed("read failed", found.error());
  if (!*found) return response::ErrorJSON(404, "cylinder not found");
  const auto& [cylinder, rules] = **found;
  response::Response w;
  response::WriteJSON(w, 200, CylinderAnswer{&cylinder, model::findings(cylinder, rules, today(), std::nullopt, std::nullopt)});
  return w;
}

response::Response Handler::handleSave(const request::Request& r, bool update) const {
  CylinderBody body;
  if (!decodeCylinder(r.body, body)) return response::ErrorJSON(400, request::invalid_json);
  if (update && body.Id && !body.Id->empty() && !request::parseId(*body.Id)) {
    return response::ErrorJSON(400, request::invalid_id);
  }
  const auto cylinder = validateCylinder(body, update);
  if (!cylinder) return response::ErrorJSON(400, cylinder.error());
  auto rules = store->GetCylinderRules();
  if (!rules) return failed("persist failed", rules.error());
  auto saved = store->SaveCylinder(*cylinder, now());
  if (!saved) return failed("persist failed", saved.error());
  if (saved->outcome == storage::CylinderOutcome::not_found) return response::ErrorJSON(404, "cylinder not found");
  if (saved->outcome == storage::CylinderOutcome::serial_taken) {
    return response::ErrorJSON(409, "a cylinder with this serial number exists");
  }
  const auto& stored = saved->cylinder;
  response::Response w;
  response::WriteJSON(w, update ? 200 : 201,
                      CylinderAnswer{&stored, model::findings(stored, *rules, today(), std::nullopt, std::nullopt)});
  if (!update) w.set_header("Location", "/api/cylinders?id=" + std::to_string(*stored.Id));
  return w;
}

response::Response Handler::HandleCheck(const request::Request& r) const {
  if (r.method != "GET") return response::Status(405);
  const auto id = request::parseId(r.query("id").value_or(""));
  if (!id) return response::ErrorJSON(400, request::invalid_id);
  const auto oxygen = parseNumber(r.query("oxygen").value_or(""));
  if (!oxygen) return response::ErrorJSON(400, "oxygen must be a number");
  const auto pressure = request::parseInteger(r.query("tankPressure").value_or(""));
  if (!pressure || *pressure < INT32_MIN || *pressure > INT32_MAX) {
    return response::ErrorJSON(400, "tank pressure must be a whole number");
  }
  auto found = store->GetCylinder(*id);
  if (!found) return failed("check failed", found.error());
  if (!*found) return response::ErrorJSON(404, "cylinder not found");
  const auto& [cylinder, rules] = **found;
  response::Response w;
  response::WriteJSON(w, 200,
                      FindingsAnswer{model::findings(cylinder, rules, today(), record::round(*oxygen),
                                                     static_cast<std::int32_t>(*pressure))});
  return w;
}

response::Response Handler::HandleRules(const request::Request& r) const {
  if (r.method == "GET") {
    auto rules = store->GetCylinderRules();
    if (!rules) return failed("read failed", rules.error());
    response::Response w;
    response::WriteJSON(w, 200, RulesAnswer{*rules});
    return w;
  }
  if (r.method != "PUT") return response::Status(405);
  model::Rules rules{.HydroMonths = 0, .InspectionMonths = 0, .OxygenCleanMonths = 0, .OxygenThreshold = 0,
                     .DueSoonDays = 0};
  if (!decodeRules(r.body, rules)) return response::ErrorJSON(400, request::invalid_json);
  if (const auto message = validateRules(rules); !message.empty()) return response::ErrorJSON(400, message);
  if (auto saved = store->SaveCylinderRules(rules); !saved) return failed("persist failed", saved.error());
  response::Response w;
  response::WriteJSON(w, 200, RulesAnswer{rules});
  return w;
}

response::Response Handler::HandleImport(const request::Request& r) const {
  if (r.method != "POST") return response::Status(405);
  if (r.body.size() > maxImportBytes) return response::ErrorJSON(413, "the file is larger than 2 MiB");
  const auto file = parseImport(r.body);
  if (!file.errors.empty()) {
    response::Response w;
    response::WriteJSON(w, 400, ImportRefused{&file.errors});
    return w;
  }
  const bool dryRun = r.query("dryRun").value_or("") == "1";
  auto imported = store->ImportCylinders(file.rows, now(), dryRun);
  if (!imported) return failed("import failed", imported.error());
  response::Response w;
  response::WriteJSON(w, 200, ImportAnswer{*imported});
  return w;
}

}  // namespace tankwright::web::cylinders
