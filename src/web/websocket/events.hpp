#pragma once

#include <string>

#include "storage/latest_sample.hpp"

namespace tankwright::web::websocket {

// The "sample_data" payload: the reading's time in whole Unix seconds and
// its four values.
struct SampleData {
  std::int64_t Timestamp = 0;
  float Oxygen = 0;
  float Helium = 0;
  float Temperature = 0;
  float Pressure = 0;
};

SampleData CopyToWsEventSampleData(const storage::LatestSample& m);

// The text of one message: compact JSON and a line feed.
std::string sampleDataMessage(const SampleData& data);
std::string dbUpdatedMessage();

}  // namespace tankwright::web::websocket
