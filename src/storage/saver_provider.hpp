#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "storage/measurement.hpp"
#include "storage/settings.hpp"

namespace tankwright::storage {

struct MeasurementPage {
  std::vector<Measurement> items;
  std::int64_t total = 0;
};

// What the hub needs from persistence.
class SaverProvider {
 public:
  virtual ~SaverProvider() = default;

  virtual base::Result<> Close() = 0;
  // Nothing (and no error) when no entry has this id.
  virtual base::Result<std::optional<Measurement>> GetMeasurement(const std::string& id) = 0;
  // On failure the error comes with the settings read so far.
  virtual std::pair<Settings, std::optional<base::Error>> GetSettings() = 0;
  virtual base::Result<MeasurementPage> ListMeasurements(std::int64_t limit, std::int64_t offset,
                                                         const std::string& search) = 0;
  virtual base::Result<> Save(const Measurement& measurement) = 0;
  virtual base::Result<> SaveSettings(const Settings& settings) = 0;
};

}  // namespace tankwright::storage
