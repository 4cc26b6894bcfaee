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

response::Response failed(std::string_view what, const base::Error& error) {
  base::log("{}: {}", what, error);
  return response::ErrorJSON(500, what);
}

struct Signed {
  const std::string* id;
  const storage::Signature* signature;
};

void to_json(response::JsonWriter& w, const Signed& v) {
  w.begin_object().key("id").value(*v.id).key("name").value(v.signature->Name);
  w.key("signedAt").value(v.signature->SignedAt).end_object();
}

// "Anna Muster, 2026-12-17 14:05" in the station's local time.
std::string title(const storage::Signature& signature) {
  const std::time_t when = static_cast<std::time_t>(signature.SignedAt);
  std::tm local{};
  ::localtime_r(&when, &local);
  return fmt::format("{}, {:04}-{:02}-{:02} {:02}:{:02}", signature.Name, local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min);
}

}  // namespace

response::Response Handler::HandleSignature(const request::Request& r) const {
  if (r.method == "POST") return sign(r);
  if (r.method == "GET") return image(r);
  return response::Status(405);
}

response::Response Handler::sign(const request::Request& r) const {
  const auto body = readSignature(r.body);
  if (!body) return response::ErrorJSON(400, body.error());
  // The values the diver confirms are the entry's own, read by the fill book.
  storage::Signature signature;
  signature.Name = body->Name;
  signature.Certification = body->Certification;
  signature.Path = pathData(*body);
  auto stored = fillbook::FillBook(*store).Sign(body->Id, std::move(signature));
  if (!stored) {
    if (stored.error().status != 500) return response::ErrorJSON(stored.error().status, stored.error().message);
    base::log("signing failed: {}", stored.error().message);
    return response::ErrorJSON(500, "signing failed");
  }
  response::Response w;
  response::WriteJSON(w, 201, Signed{&body->Id, &*stored});
  w.set_header("Location", "/api/measurements/signature?id=" + body->Id);
  return w;
}

response::Response Handler::image(const request::Request& r) const {
  const auto id = r.query("id").value_or("");
  if (!request::parseId(id)) return response::ErrorJSON(400, request::invalid_id);
  auto found = store->trail().GetSignature(id);
  if (!found) return failed("read failed", found.error());
  if (!*found) return response::ErrorJSON(404, "signature not found");
  response::Response w;
  w.set_header("Content-Type", "image/svg+xml; charset=utf-8");
  w.body = svgDocument((*found)->Path, title(**found));
  return w;
}

response::Response Handler::HandleHistory(const request::Request& r) const {
  if (r.method != "GET") return response::Status(405);
  const auto id = r.query("id").value_or("");
  if (!request::parseId(id)) return response::ErrorJSON(400, request::invalid_id);
  auto revisions = store->trail().ListRevisions(id);
  if (!revisions) return failed("read failed", revisions.error());
  if (!*revisions) return response::ErrorJSON(404, "measurement not found");
  response::Response w;
  response::WriteJSON(w, 200, History{&**revisions});
  return w;
}

}  // namespace tankwright::web::signoff
