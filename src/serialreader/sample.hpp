#pragma once

#include <chrono>

namespace tankwright::storage {
struct LatestSample;
}

namespace tankwright::serialreader {

// One reading of the gas analyzer.
struct Sample {
  float Helium = 0;       // percent
  float Oxygen = 0;       // percent
  float Temperature = 0;  // degrees Celsius
  float Pressure = 0;     // hPa
  // The analyzer's own clock. Its lines carry no zone; we read them as UTC.
  std::chrono::sys_seconds Timestamp{};

  friend bool operator==(const Sample&, const Sample&) = default;
};

// The hub's form of a reading, made just before it is published.
storage::LatestSample CopySampleToLatestSample(const Sample& sample);

}  // namespace tankwright::serialreader
