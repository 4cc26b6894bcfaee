/*
 * Takes a diver's signature for a log entry, answers it as an SVG image and lists the entry's
 * revisions. Signing goes through the fill book, while both reads ask the store's trail directly.
 * The reads follow one pattern: the id is checked before the store is asked, a failed read gives
 * 500 and a missing result 404.
 */
#include "web/measurements/signoff/handler.hpp"

#include <ctime>

#include <fmt/format.h>

#include "base/logger.hpp"
#include "response/write_json.hpp"
#include "fillbook/fill_book.hpp"
#include "storage/storage.hpp"
#include "web/measurements/signoff/history_json.hpp"
#include "web/measurements/signoff/signature_body.hpp"
#include "web/measurements/signoff/signature_svg.hpp"
#include "web/request/row_id.hpp"

namespace tankwright::web::signoff {

namespace {

// The detail goes to the log alone; the client gets the general message and a code.
response::Response failed(std::string_view what, std::string_view error) {
  base::log("{}: {}", what, error);
  return response::RefusedJSON(500, what, {base::Code::store_failed, {}});
}

response::Response badId() {
  return response::RefusedJSON(400, request::invalid_id, {base::Code::invalid_id, {{"field", "id"}}});
}

// What the answer to a signing is written from. It only points at both values, so they must live
// until WriteJSON returns.
struct Signed {
  const std::string* id;
  const storage::Signature* signature;
};

// The drawing and the certification are left out of the answer.
void to_json(response::JsonWriter& w, const Signed& v) {
  w.begin_object().key("id").value(*v.id).key("name").value(v.signature->Name);
  w.key("signedAt").value(v.signature->SignedAt).end_object();
}

// "Anna Muster, 2026-12-17 14:05" in the station's local time.
std::string title(const storage::Signature& signature) {
  const std::time_t when = static_cast<std::time_t>(signature.SignedAt);
  std::tm local{};
  ::localtime_r(&when, &local);
  // Years count from 1900 and months from 0, so 126 and 11 print as 2026-12.
  return fmt::format("{}, {:04}-{:02}-{:02} {:02}:{:02}", signature.Name, local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min);
}

}  // namespace

// Both methods share one address, so the Location that sign returns can be fetched with GET as it
// stands.
response::Response Handler::HandleSignature(const request::Request& r) const {
  if (r.method == "POST") return sign(r);
  if (r.method == "GET") return image(r);
  return response::Status(405);
}

response::Response Handler::sign(const request::Request& r) const {
  const auto body = readSignature(r.body);
  if (!body) return response::RefusedJSON(400, body.error());
  // The values the diver confirms are the entry's own, read by the fill book.
  storage::Signature signature;
  signature.Name = body->Name;
  signature.Certification = body->Certification;
  // The drawing becomes path text once, here; image later passes the stored text on to
  // svgDocument.
  signature.Path = pathData(*body);
  // Sign hands back the stored signature. The answer must be written from that one, as the local
  // has been moved away and its SignedAt was not set here.
  auto stored = fillbook::FillBook(*store).Sign(body->Id, std::move(signature));
  if (!stored) {
    const auto& refusal = stored.error();
    // A refusal other than 500 reaches the client with its own message and reason; a 500 is logged
    // and answered in general terms.
    if (refusal.status != 500) return response::RefusedJSON(refusal.status, refusal.message, refusal.reason);
    return failed("signing failed", refusal.message);
  }
  response::Response w;
  response::WriteJSON(w, 201, Signed{&body->Id, &*stored});
  w.set_header("Location", "/api/measurements/signature?id=" + body->Id);
  return w;
}

response::Response Handler::image(const request::Request& r) const {
  const auto id = r.query("id").value_or("");
  // The parsed number serves only as a check; the lookup takes the id as text.
  if (!request::parseId(id)) return badId();
  auto found = store->trail().GetSignature(id);
  if (!found) return failed("read failed", found.error().message());
  if (!*found) return response::RefusedJSON(404, "signature not found", {base::Code::signature_not_found, {}});
  response::Response w;
  w.set_header("Content-Type", "image/svg+xml; charset=utf-8");
  w.body = svgDocument((*found)->Path, title(**found));
  return w;
}

response::Response Handler::HandleHistory(const request::Request& r) const {
  if (r.method != "GET") return response::Status(405);
  const auto id = r.query("id").value_or("");
  if (!request::parseId(id)) return badId();
  auto revisions = store->trail().ListRevisions(id);
  if (!revisions) return failed("read failed", revisions.error().message());
  // An absent list means there is no such measurement. A list that is present but empty is still
  // answered with 200.
  if (!*revisions) return response::RefusedJSON(404, "measurement not found", {base::Code::measurement_not_found, {}});
  response::Response w;
  response::WriteJSON(w, 200, History{&**revisions});
  return w;
}

}  // namespace tankwright::web::signoff
