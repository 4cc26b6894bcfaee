// Analyzer lines: any bytes at all may come from the serial line. A line
// that is accepted must give finite, non-negative values and a real date,
// and its live message must be JSON that carries the same values.

#include <charconv>
#include <chrono>
#include <cmath>
#include <string>

#include <boost/json/parse.hpp>

#include "fuzz_support.hpp"
#include "serialreader/parse_line.hpp"
#include "web/websocket/events.hpp"

using namespace tankwright;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLog();
  return 0;
}

namespace {

void checkNumber(float value) { FUZZ_CHECK(std::isfinite(value) && value >= 0); }

// The number written after "key": read straight into a float, as the
// writer promises that its text reads back as the same float.
float numberAfter(std::string_view message, std::string_view key) {
  const auto at = message.find("\"" + std::string(key) + "\":");
  FUZZ_CHECK(at != std::string_view::npos);
  const char* start = message.data() + at + key.size() + 3;
  float value = 0;
  const auto [end, error] = std::from_chars(start, message.data() + message.size(), value);
  FUZZ_CHECK(error == std::errc());
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto line = fuzz::text(data, size);

  if (const auto number = serialreader::parseFloat(line)) checkNumber(*number);
  if (const auto time = serialreader::parseTimestamp(line)) {
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(*time)};
    FUZZ_CHECK(date.ok() && date.year() <= std::chrono::year(9999));
  }

  const auto sample = serialreader::ParseLine(line);
  if (!sample) return 0;
  for (const float value : {sample->Helium, sample->Oxygen, sample->Temperature, sample->Pressure}) checkNumber(value);

  const auto data_out = web::websocket::CopyToWsEventSampleData(serialreader::CopySampleToLatestSample(*sample));
  const auto message = web::websocket::sampleDataMessage(data_out);
  FUZZ_CHECK(message.ends_with('\n'));
  boost::system::error_code error;
  const auto parsed = boost::json::parse(message, error);
  FUZZ_CHECK(!error && parsed.is_object());
  const auto* payload = parsed.as_object().if_contains("data");
  FUZZ_CHECK(payload != nullptr && payload->is_object());
  FUZZ_CHECK(numberAfter(message, "helium") == sample->Helium);
  FUZZ_CHECK(numberAfter(message, "oxygen") == sample->Oxygen);
  FUZZ_CHECK(numberAfter(message, "temperature") == sample->Temperature);
  FUZZ_CHECK(numberAfter(message, "pressure") == sample->Pressure);
  const auto& fields = payload->as_object();
  FUZZ_CHECK(fields.at("timestamp").to_number<std::int64_t>() == sample->Timestamp.time_since_epoch().count());
  return 0;
}
