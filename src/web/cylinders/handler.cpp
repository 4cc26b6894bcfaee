/*
 * Answers the HTTP requests on the cylinder register: list, read, save, check, rules, import and
 * history. Each entry point tests the method first, then parses the query or body, and only then
 * turns to the database, so a malformed request is refused without touching it. Most work goes
 * through a FillBook made over the store for that one call; reading the rules and the history asks
 * the store directly. Failures of the first kind are answered through refused(), those of the
 * second through failed().
 */
#include "web/cylinders/handler.hpp"

#include <charconv>
#include <cmath>
#include <ctime>

#include "base/calendar.hpp"
#include "base/logger.hpp"
#include "cylinders/import_csv.hpp"
#include "response/write_json.hpp"
#include "fillbook/fill_book.hpp"
#include "storage/storage.hpp"
#include "web/cylinders/model.hpp"
#include "web/measurements/signoff/history_json.hpp"
#include "web/request/json_body.hpp"
#include "web/request/page_query.hpp"
#include "web/request/row_id.hpp"

namespace tankwright::web::cylinders {

namespace {

// Logs a database failure and answers with the fixed message.
response::Response failed(std::string_view what, std::string_view error) {
  // The error's text goes to the log alone; the client sees what, which also begins the log line.
  base::log("{}: {}", what, error);
  return response::RefusedJSON(500, what, {base::Code::store_failed, {}});
}

// The client's mistake as it is, or the database's failure under the
// operation's own message.
response::Response refused(const fillbook::Refusal& refusal, std::string_view what) {
  // Any status but 500 carries a message meant for the client, so it passes unchanged together
  // with its reason.
  if (refusal.status != 500) return response::RefusedJSON(refusal.status, refusal.message, refusal.reason);
  return failed(what, refusal.message);
}

response::Response badJson() { return response::RefusedJSON(400, request::invalid_json, {base::Code::invalid_json, {}}); }

response::Response badId(std::string_view field) {
  return response::RefusedJSON(400, request::invalid_id, {base::Code::invalid_id, {{"field", field}}});
}

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::chrono::year_month_day today() { return base::localDay(now()); }

// A plain decimal number: digits, one point, a sign; nothing else.
std::optional<float> parseNumber(std::string_view text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which isfinite turns away. The end check refuses
  // trailing text such as "32%", and a value too large for a float comes back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Borrows the errors: the parsed file they belong to must live until the answer is written.
struct ImportRefused {
  const std::vector<model::LineError>* lines;
};

void to_json(response::JsonWriter& w, const ImportRefused& v) {
  // Bounds the answer for a file that is wrong throughout: of 300 bad lines the first 50 are
  // listed.
  constexpr std::size_t listed = 50;
  w.begin_object().key("status").value("error").key("error").value("import refused").key("lines").begin_array();
  for (std::size_t i = 0; i < v.lines->size() && i < listed; ++i) {
    const auto& line = (*v.lines)[i];
    w.begin_object().key("line").value(static_cast<std::int64_t>(line.line));
    // Called with the line's object still open, so what it writes lands between "line" and
    // "error".
    response::writeReason(w, line.reason);
    w.key("error").value(line.error).end_object();
  }
  w.end_array().end_object();
}

// The answer of a dry run and of a real import alike.
struct ImportAnswer {
  storage::ImportCounts counts;
};

void to_json(response::JsonWriter& w, const ImportAnswer& answer) {
  const auto& v = answer.counts;
  w.begin_object().key("added").value(v.added).key("updated").value(v.updated).key("unchanged").value(v.unchanged);
  w.end_object();
}

}  // namespace

// GET reads one cylinder when the query has an id and a page of the list otherwise. POST and PUT
// share one path, told apart by the flag.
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
  const storage::RegisterQuery query{
      .limit = page.limit, .offset = page.offset, .search = page.search, .day = std::chrono::sys_days(today())};
  // The list's items point at the cylinders inside found, so the JSON text is built here, within
  // the callback, and only the text is carried out.
  auto listed = fillbook::FillBook(*store).ListRegister(query, [](const fillbook::RegisterPage& found) {
    CylinderList list{.Items = {}, .Total = found.total};
    list.Items.reserve(found.items.size());
    for (const auto& c : found.items) list.Items.push_back({&c.cylinder, c.findings});
    return response::JSONText(list);
  });
  // A failure inside ListRegister arrives here in place of the text.
  if (!listed) return refused(listed.error(), "list failed");
  response::Response w;
  response::SetJSON(w, 200, std::move(*listed));
  return w;
}

response::Response Handler::handleOne(const std::string& id) const {
  const auto number = request::parseId(id);
  if (!number) return badId("id");
  auto found = fillbook::FillBook(*store).Cylinder(*number, today());
  if (!found) return refused(found.error(), "read failed");
  response::Response w;
  // The answer points into found, which lives until the function returns.
  response::WriteJSON(w, 200, CylinderAnswer{&found->cylinder, found->findings});
  return w;
}

// Registers a new cylinder or changes an existing one. The checks run in a fixed order (JSON, id,
// fields, then the book's own), and the first that fails decides the answer.
response::Response Handler::handleSave(const request::Request& r, bool update) const {
  CylinderBody body;
  if (!decodeCylinder(r.body, body)) return badJson();
  std::optional<std::int64_t> id;
  if (update) {
    // A missing or empty id is answered as required, one that does not parse as invalid. On a POST
    // an id in the body is ignored.
    if (!body.Id || body.Id->empty()) {
      return response::RefusedJSON(400, "id required for update", {base::Code::required, {{"field", "id"}}});
    }
    id = request::parseId(*body.Id);
    if (!id) return badId("id");
  }
  const auto day = today();
  auto cylinder = model::validateCylinder(body.Fields, day);
  if (!cylinder) return response::RefusedJSON(400, cylinder.error());
  // Set after validation, which sees only the fields. It stays empty for a new cylinder.
  cylinder->Id = id;
  const fillbook::FillBook book(*store);
  // Only a change passes on the client's address.
  auto saved = update ? book.Change(*cylinder, {.address = r.address}) : book.Register(*cylinder);
  if (!saved) return refused(saved.error(), "persist failed");
  response::Response w;
  // Answers with the cylinder as the book returned it, not as the client sent it.
  response::WriteJSON(w, update ? 200 : 201, CylinderAnswer{&saved->cylinder, saved->findings});
  // Relies on Register having filled in the new id, for the one set above was empty.
  if (!update) w.set_header("Location", "/api/cylinders?id=" + std::to_string(*saved->cylinder.Id));
  return w;
}

response::Response Handler::HandleCheck(const request::Request& r) const {
  if (r.method != "GET") return response::Status(405);
  const auto id = request::parseId(r.query("id").value_or(""));
  if (!id) return badId("id");
  // A missing parameter is treated as empty text, so it gets the same refusal as a wrong one, with
  // an empty value.
  const auto oxygenText = r.query("oxygen").value_or("");
  const auto oxygen = parseNumber(oxygenText);
  if (!oxygen) {
    return response::RefusedJSON(400, "oxygen must be a number",
                                 {base::Code::not_a_number, {{"field", "oxygen"}, {"value", oxygenText}}});
  }
  const auto pressureText = r.query("tankPressure").value_or("");
  const auto pressure = request::parseInteger(pressureText);
  // Checked before the cast below: 3000000000 is refused instead of turning into another 32-bit
  // number.
  if (!pressure || *pressure < INT32_MIN || *pressure > INT32_MAX) {
    return response::RefusedJSON(400, "tank pressure must be a whole number",
                                 {base::Code::not_a_whole_number, {{"field", "tankPressure"}, {"value", pressureText}}});
  }
  // Uses today's local date, whereas a fill being saved is judged by its own timestamp.
  auto found = fillbook::FillBook(*store).Check(*id, *oxygen, static_cast<std::int32_t>(*pressure), today());
  if (!found) return refused(found.error(), "check failed");
  response::Response w;
  response::WriteJSON(w, 200, FindingsAnswer{std::move(*found)});
  return w;
}

response::Response Handler::HandleRules(const request::Request& r) const {
  if (r.method == "GET") {
    auto rules = store->cylinderRegister().GetCylinderRules();
    if (!rules) return failed("read failed", rules.error().message());
    response::Response w;
    response::WriteJSON(w, 200, RulesAnswer{*rules});
    return w;
  }
  if (r.method != "PUT") return response::Status(405);
  // Starts from zeros, not from the stored rules, so none of the stored values slip into what is
  // validated and saved.
  model::Rules rules{.HydroMonths = 0, .InspectionMonths = 0, .OxygenCleanMonths = 0, .OxygenThreshold = 0,
                     .DueSoonDays = 0};
  if (!decodeRules(r.body, rules)) return badJson();
  if (const auto wrong = model::validateRules(rules)) return response::RefusedJSON(400, *wrong);
  if (auto saved = fillbook::FillBook(*store).SetRules(rules); !saved) return refused(saved.error(), "persist failed");
  response::Response w;
  // Echoes the rules as decoded and validated; they are not read back from the store.
  response::WriteJSON(w, 200, RulesAnswer{rules});
  return w;
}

response::Response Handler::HandleImport(const request::Request& r) const {
  if (r.method != "POST") return response::Status(405);
  const auto file = model::parseImport(r.body, today());
  // One bad line refuses the whole file before the book is asked, so the good lines are not
  // imported either.
  if (!file.errors.empty()) {
    response::Response w;
    response::WriteJSON(w, 400, ImportRefused{&file.errors});
    return w;
  }
  // Exactly "1" asks for a dry run; any other value, "true" included, imports for real.
  const bool dryRun = r.query("dryRun").value_or("") == "1";
  auto imported = fillbook::FillBook(*store).Import(file.rows, dryRun, {.address = r.address});
  if (!imported) return refused(imported.error(), "import failed");
  response::Response w;
  response::WriteJSON(w, 200, ImportAnswer{*imported});
  return w;
}

// Lists the recorded revisions of one cylinder.
response::Response Handler::HandleHistory(const request::Request& r) const {
  if (r.method != "GET") return response::Status(405);
  const auto id = request::parseId(r.query("id").value_or(""));
  if (!id) return badId("id");
  auto revisions = store->trail().ListCylinderRevisions(*id);
  if (!revisions) return failed("read failed", revisions.error().message());
  // The read succeeded but found no such cylinder, which is a 404 rather than a failure.
  if (!*revisions) return response::RefusedJSON(404, "cylinder not found", {base::Code::cylinder_not_found, {}});
  response::Response w;
  // Points into revisions, so the answer must be written before this function returns.
  response::WriteJSON(w, 200, signoff::History{&**revisions});
  return w;
}

}  // namespace tankwright::web::cylinders
