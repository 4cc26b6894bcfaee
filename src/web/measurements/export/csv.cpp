/*
 * Writes fills as spreadsheet lines in a German or an English form. The caller picks a format,
 * writes the start once and then a row per fill, all appended to the same string. A format ties
 * separator, decimal mark, date order, language and header together, so rows fit the header only
 * when both use the same one. A row has 17 cells whatever the fill holds, in the header's order.
 */
#include "web/measurements/export/csv.hpp"

#include <ctime>
#include <iterator>

#include <fmt/format.h>

#include "cylinders/finding_words.hpp"

namespace tankwright::web::mexport {

namespace {

// The decimal comma is why German cells are parted by semicolons. The header has the separator in
// its own text, so changing one means changing the other.
constexpr CsvFormat german{';', ',', true, "de",
                           "Nr.;Datum;Uhrzeit;Sauerstoff %;Helium %;Flaschendruck bar;MOD m;Blender;Kunde;"
                           "Temperatur °C;Luftdruck hPa;Flasche;Befund;Unterschrift;Taucher;Brevet-Nr.;Korrekturen"};
constexpr CsvFormat english{',', '.', false, "en",
                            "No.,Date,Time,Oxygen %,Helium %,Tank pressure bar,MOD m,Blender,Customer,"
                            "Temperature °C,Air pressure hPa,Cylinder,Findings,Signed,Diver,Certification,Corrections"};

void appendDecimal(std::string& out, const CsvFormat& format, float value) {
  // Marks where this number begins, so the replacement below leaves earlier dots alone, such as
  // those of "17.12.2026". In German, 32.5 becomes "32,5".
  const auto start = out.size();
  // + 0.0f turns -0 into 0: a reading of -0.04 °C is stored as -0.0.
  fmt::format_to(std::back_inserter(out), "{:.1f}", value + 0.0f);
  if (format.decimal != '.') {
    for (auto i = start; i < out.size(); ++i) {
      if (out[i] == '.') out[i] = format.decimal;
    }
  }
}

}  // namespace

void appendDateTime(std::string& out, const CsvFormat& format, std::int64_t unixSeconds, char between) {
  const std::time_t when = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  ::localtime_r(&when, &local);
  auto it = std::back_inserter(out);
  if (format.dayFirst) {
    fmt::format_to(it, "{:02}.{:02}.{:04}", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  } else {
    fmt::format_to(it, "{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  }
  fmt::format_to(it, "{}{:02}:{:02}:{:02}", between, local.tm_hour, local.tm_min, local.tm_sec);
}

const CsvFormat& csvFormat(std::string_view language) { return language == "de" ? german : english; }

void appendStart(std::string& out, const CsvFormat& format) {
  out += "\xEF\xBB\xBF";
  out += format.header;
  out += "\r\n";
}

void appendText(std::string& out, std::string_view text, char separator) {
  // Only the first character decides this. With ";" as separator, "=1;2" needs both protections:
  // the apostrophe goes inside the double quotes, where it is part of the cell.
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
  const bool quoted = text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos;
  if (quoted) out += '"';
  if (formula) out += '\'';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  if (quoted) out += '"';
}

void appendRow(std::string& out, const CsvFormat& format, const storage::LoggedFill& fill) {
  const storage::Measurement& m = fill.Entry;
  const char sep = format.separator;
  // The iterator pushes to the end of out on each write, so it stays valid between the direct
  // appends.
  auto it = std::back_inserter(out);
  fmt::format_to(it, "{}{}", m.Id.value_or(""), sep);
  appendDateTime(out, format, m.Timestamp, sep);
  out += sep;
  appendDecimal(out, format, m.Oxygen);
  out += sep;
  appendDecimal(out, format, m.Helium);
  fmt::format_to(it, "{}{}{}{}{}", sep, m.TankPressure, sep, m.Mod, sep);
  appendText(out, m.Blender, sep);
  out += sep;
  appendText(out, m.Customer, sep);
  out += sep;
  appendDecimal(out, format, m.Temperature);
  out += sep;
  appendDecimal(out, format, m.Pressure);
  out += sep;
  // Two cells either way: without a cylinder, the single separator leaves both empty.
  if (const auto& cylinder = fill.Extras.Cylinder) {
    appendText(out, cylinder->Serial, sep);
    out += sep;
    appendText(out, cylinders::describeFindings(cylinder->Findings, format.language), sep);
  } else {
    out += sep;
  }
  out += sep;
  // Three cells either way, so the corrections stay in the last column. The signing time joins its
  // day with a space because it has one column, where the entry's own time has two.
  if (const auto& signature = fill.Extras.Signature) {
    appendDateTime(out, format, signature->SignedAt, ' ');
    out += sep;
    appendText(out, signature->Name, sep);
    out += sep;
    appendText(out, signature->Certification, sep);
  } else {
    out += sep;
    out += sep;
  }
  fmt::format_to(it, "{}{}\r\n", sep, fill.Extras.Corrections);
}

}  // namespace tankwright::web::mexport
