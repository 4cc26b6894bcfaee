#pragma once

#include <cstdint>
#include <limits>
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

// The entries an export takes: timestamps from `from` up to but not
// including `to`, names matching search as in a list (empty: all).
struct MeasurementRange {
  std::int64_t from = std::numeric_limits<std::int64_t>::min();
  std::int64_t to = std::numeric_limits<std::int64_t>::max();
  std::string search;
};

// Where the previous batch of a range ended; the next batch holds the entries
// after it in (timestamp, id) order.
struct RangePosition {
  std::int64_t timestamp = std::numeric_limits<std::int64_t>::min();
  std::int64_t id = std::numeric_limits<std::int64_t>::min();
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
  // A number that changes whenever the file's content may have changed, by
  // a save of ours or by another connection: a list answer made while it
  // had a value holds for as long as it keeps that value.
  virtual base::Result<std::uint64_t> LogVersion() = 0;
  // Up to limit entries of range after position, oldest first (timestamp,
  // then id). Each call is one short query, so a long export never keeps
  // saves waiting.
  virtual base::Result<std::vector<Measurement>> ListMeasurementRange(const MeasurementRange& range,
                                                                      const RangePosition& after,
                                                                      std::int64_t limit) = 0;
  // A consistent copy of the whole database into the (empty or new) file at
  // path, made while saves go on.
  virtual base::Result<> Backup(const std::string& path) = 0;
  virtual base::Result<> Save(const Measurement& measurement) = 0;
  virtual base::Result<> SaveSettings(const Settings& settings) = 0;
};

}  // namespace tankwright::storage
