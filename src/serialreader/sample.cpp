/*
 * Copies a reading's time and four measurements by name into the storage type; a further field has
 * to be added here to be carried over.
 */
#include "serialreader/sample.hpp"

#include "storage/latest_sample.hpp"

namespace tankwright::serialreader {

storage::LatestSample CopySampleToLatestSample(const Sample& sample) {
  return storage::LatestSample{
      .Timestamp = sample.Timestamp,
      .Helium = sample.Helium,
      .Oxygen = sample.Oxygen,
      .Temperature = sample.Temperature,
      .Pressure = sample.Pressure,
  };
}

}  // namespace tankwright::serialreader
