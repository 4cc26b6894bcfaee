/*
 * Turns the body of a signing request into a checked SignatureBody, or into a refusal with a
 * message, a code and parameters. The body is parsed twice: DecodeJSON fills the plain fields,
 * then readStrokes walks the nested lists. The checks run in a fixed order (text fields, field
 * size, points, stroke counts, drawn span) and stop at the first failure. The span has to come
 * after the size, because scaling the drawing divides by the field's width and height.
 */
#include "web/measurements/signoff/signature_body.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/json.hpp>

#include "base/text_checks.hpp"
#include "base/utf8.hpp"
#include "web/measurements/signoff/signature_svg.hpp"
#include "web/request/json_body.hpp"
#include "web/request/row_id.hpp"

namespace tankwright::web::signoff {

namespace {

// Characters, not bytes: what a person counts.
bool fits(std::string_view text, std::size_t most) {
  // A length that cannot be determined counts as not fitting.
  const auto count = base::utf8_length(text);
  return count && *count <= most;
}

// The strokes of the body's first JSON value, under the key "strokes" in
// any case (the last one wins, as for every other key); nothing when the
// value is not a list of lists of points.
std::optional<std::vector<Stroke>> readStrokes(std::string_view body, bool& pointsOk) {
  boost::json::stream_parser parser;
  boost::system::error_code error;
  parser.write_some(body.data(), body.size(), error);
  if (!error) parser.finish(error);
  if (error) return std::nullopt;
  const boost::json::value value = parser.release();
  std::vector<Stroke> strokes;
  if (!value.is_object()) return strokes;
  const boost::json::value* found = nullptr;
  for (const auto& [key, item] : value.get_object()) {
    if (boost::algorithm::iequals(std::string_view(key), "strokes")) found = &item;
  }
  // A missing or null list is no error here: the empty result is refused later as no_stroke, once
  // the other fields have passed.
  if (found == nullptr || found->is_null()) return strokes;
  if (!found->is_array()) return std::nullopt;
  for (const auto& stroke : found->get_array()) {
    if (!stroke.is_array()) return std::nullopt;
    Stroke points;
    for (const auto& point : stroke.get_array()) {
      const auto* pair = point.if_array();
      // A bad point is only flagged, not treated as invalid JSON, so that a wrong id, name or size
      // is reported first. The strokes returned with the flag are incomplete and must not be used.
      if (pair == nullptr || pair->size() != 2 || !pair->at(0).is_number() || !pair->at(1).is_number()) {
        pointsOk = false;
        return strokes;
      }
      const double x = pair->at(0).to_number<double>();
      const double y = pair->at(1).to_number<double>();
      if (!std::isfinite(x) || !std::isfinite(y)) {
        pointsOk = false;
        return strokes;
      }
      points.push_back({x, y});
    }
    strokes.push_back(std::move(points));
  }
  return strokes;
}

}  // namespace

std::expected<SignatureBody, base::Refused> readSignature(std::string_view body) {
  using base::Code;
  const auto refuse = [](std::string_view message, Code code, std::initializer_list<base::Param> params = {}) {
    return std::unexpected(base::refuse(std::string(message), code, params));
  };
  const auto field = [&refuse](std::string_view message, Code code, std::string_view name) {
    return refuse(message, code, {{"field", name}});
  };
  // Checked before either parse, so an oversized body costs no parsing; exactly 65536 bytes still
  // pass.
  if (body.size() > maxBodyBytes) {
    return refuse("signature is larger than 64 KiB", Code::signature_too_large, {{"max", std::int64_t{64}}});
  }
  SignatureBody v;
  std::optional<std::string> id;
  // A missing or null size leaves the zero in place, which the positive check below refuses.
  float width = 0;
  float height = 0;
  // The strokes are read on their own below; the decoder passes them over.
  if (!request::DecodeJSON(body, {{"id", &id},
                                  {"name", &v.Name},
                                  {"certification", &v.Certification},
                                  {"width", &width},
                                  {"height", &height}})) {
    return refuse(request::invalid_json, Code::invalid_json);
  }
  bool pointsOk = true;
  auto strokes = readStrokes(body, pointsOk);
  if (!strokes) return refuse(request::invalid_json, Code::invalid_json);
  v.Id = id.value_or("");
  if (v.Id.empty()) return field("id is required", Code::required, "id");
  if (!request::parseId(v.Id)) return field(request::invalid_id, Code::invalid_id, "id");
  // Trimmed before counting, so blanks around the name do not use up its 40 characters.
  boost::algorithm::trim(v.Name);
  // A name nobody can read (blanks, zero-width characters) is no name.
  if (base::isInvisible(v.Name)) return field("name is required", Code::required, "name");
  if (!fits(v.Name, 40)) {
    return refuse("name must not exceed 40 characters", Code::too_long, {{"field", "name"}, {"max", std::int64_t{40}}});
  }
  // Kept with the record and shown in its SVG, CSV and PDF, which such
  // characters would break.
  if (base::hasControlCharacter(v.Name)) return field("name contains a control character", Code::control_character, "name");
  boost::algorithm::trim(v.Certification);
  // Unlike the name, the certification may be empty.
  if (!fits(v.Certification, 40)) {
    return refuse("certification must not exceed 40 characters", Code::too_long,
                  {{"field", "certification"}, {"max", std::int64_t{40}}});
  }
  if (base::hasControlCharacter(v.Certification)) {
    return field("certification contains a control character", Code::control_character, "certification");
  }
  v.Width = width;
  v.Height = height;
  const auto fitsField = [](float side) { return side >= minFieldSize && side <= maxFieldSize; };
  // The refusal names one side: the height if the width fits, otherwise the width. A field of 300
  // by 0 names the height, one of 0 by 0 the width.
  const std::string_view side = fitsField(v.Width) ? "height" : "width";
  const auto size = {base::Param{"field", side}, base::Param{"min", std::int64_t{1}},
                     base::Param{"max", static_cast<std::int64_t>(maxFieldSize)}};
  // A size of 0.5 passes this check and is refused by the range check after it, with the other
  // message.
  if (!(v.Width > 0 && v.Height > 0)) return refuse("width and height must be positive", Code::out_of_range, size);
  if (!fitsField(v.Width) || !fitsField(v.Height)) {
    return refuse("width and height must be between 1 and 10000", Code::out_of_range, size);
  }
  if (!pointsOk) return refuse("each point must be two finite numbers", Code::bad_point);
  v.Strokes = std::move(*strokes);
  if (v.Strokes.size() > maxStrokes) {
    return refuse("signature has more than 50 strokes", Code::too_many_strokes,
                  {{"max", static_cast<std::int64_t>(maxStrokes)}});
  }
  // The limit covers all strokes together: two strokes of 2500 points pass, one point more does
  // not.
  std::size_t points = 0;
  for (const auto& stroke : v.Strokes) points += stroke.size();
  if (points > maxPoints) {
    return refuse("signature has more than 5000 points", Code::too_many_points,
                  {{"max", static_cast<std::int64_t>(maxPoints)}});
  }
  // Dots and empty strokes are accepted as long as one stroke has two points.
  if (std::ranges::none_of(v.Strokes, [](const Stroke& s) { return s.size() >= 2; })) {
    return refuse("signature needs a stroke of two points", Code::no_stroke);
  }
  if (drawnSpan(v) < minDrawnSpan) return refuse("signature is too small", Code::signature_too_small);
  return v;
}

}  // namespace tankwright::web::signoff
