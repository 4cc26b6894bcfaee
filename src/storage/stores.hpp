#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "storage/cylinder_records.hpp"
#include "storage/measurement.hpp"
#include "storage/settings.hpp"

namespace tankwright::storage {

// What a page of the log asks for: a page of the whole log or of a search, or one
// cylinder's fills, and what is to come with each entry.
struct FillQuery {
  std::int64_t limit = 0;
  std::int64_t offset = 0;
  std::string search;
  // Timestamps from `from` up to but not including `to`.
  std::int64_t from = std::numeric_limits<std::int64_t>::min();
  std::int64_t to = std::numeric_limits<std::int64_t>::max();
  // The fills whose cylinder at the fill has a serial whose key
  // (cylinders::serialKey) contains this key; empty: every fill.
  std::string serialKey;
  std::optional<std::int64_t> cylinder;  // that cylinder's fills, newest first; the filters above are not used
  bool withCylinder = false;
  bool withSignature = false;

  friend bool operator==(const FillQuery&, const FillQuery&) = default;
};

struct FillPage {
  std::vector<LoggedFill> items;  // extras only as asked
  std::int64_t total = 0;
};

// A page of the register as the page asks for it on a day (the findings in
// an answer are that day's).
struct RegisterQuery {
  std::int64_t limit = 0;
  std::int64_t offset = 0;
  std::string search;
  std::chrono::sys_days day{};

  friend bool operator==(const RegisterQuery&, const RegisterQuery&) = default;
};

// Makes the bytes of an answer from what was read.
template <class Page>
using AnswerWriter = std::function<std::string(const Page&)>;

// The entries an export takes: timestamps from `from` up to but not
// including `to`, names matching search and serials matching serialKey as
// in a list (empty: all).
struct MeasurementRange {
  std::int64_t from = std::numeric_limits<std::int64_t>::min();
  std::int64_t to = std::numeric_limits<std::int64_t>::max();
  std::string search;
  std::string serialKey;
  bool signaturePaths = false;  // the drawings too (the printed log draws them)
};

// Where the previous batch of a range ended; the next batch holds the entries
// after it in (timestamp, id) order.
struct RangePosition {
  std::int64_t timestamp = std::numeric_limits<std::int64_t>::min();
  std::int64_t id = std::numeric_limits<std::int64_t>::min();
};

// The stores read the record; none of them changes it. Changes go through
// Writes (writes.hpp), one transaction each.

// The fills of the log.
class FillStore {
 public:
  virtual ~FillStore() = default;
  // Nothing (and no error) when no entry has this id.
  virtual base::Result<std::optional<Measurement>> GetMeasurement(const std::string& id) = 0;
  // One page of the log, newest first, with the number of matching entries.
  virtual base::Result<FillPage> ListMeasurements(const FillQuery& query) = 0;
  // The answer write makes of that page: the one kept for query while the
  // file has not changed, else made now (and kept).
  virtual base::Result<std::string> ListAnswer(const FillQuery& query, const AnswerWriter<FillPage>& write) = 0;
  // Up to limit entries of range after position, oldest first (timestamp,
  // then id), with what is kept beside them. Each call is one short query,
  // so a long export never keeps saves waiting.
  virtual base::Result<std::vector<LoggedFill>> ListMeasurementRange(const MeasurementRange& range,
                                                                     const RangePosition& after,
                                                                     std::int64_t limit) = 0;
  // How many entries a range holds.
  virtual base::Result<std::int64_t> CountMeasurementRange(const MeasurementRange& range) = 0;
};

// The register of cylinders and the shop's rules.
class CylinderStore {
 public:
  virtual ~CylinderStore() = default;
  // Serial or owner holds search as it stands (ASCII letters without regard
  // to case), or the serial's key holds the search's key; ordered by serial;
  // with the rules, read in the same snapshot.
  virtual base::Result<CylinderPage> ListCylinders(std::int64_t limit, std::int64_t offset,
                                                   const std::string& search) = 0;
  // The answer write makes of that page on query's day: kept like the log's.
  virtual base::Result<std::string> ListCylinderAnswer(const RegisterQuery& query,
                                                       const AnswerWriter<CylinderPage>& write) = 0;
  virtual base::Result<std::optional<JudgedCylinder>> GetCylinder(std::int64_t id) = 0;
  virtual base::Result<cylinders::Rules> GetCylinderRules() = 0;
};

// The diver's signatures and the trail of changes.
class TrailStore {
 public:
  virtual ~TrailStore() = default;
  virtual base::Result<std::optional<Signature>> GetSignature(const std::string& id) = 0;
  // The corrections of an entry, oldest first; nothing when it does not exist.
  virtual base::Result<std::optional<std::vector<Revision>>> ListRevisions(const std::string& id) = 0;
  // The changes of a cylinder, oldest first; nothing when it does not exist.
  virtual base::Result<std::optional<std::vector<Revision>>> ListCylinderRevisions(std::int64_t id) = 0;
};

// The station's settings.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // On failure the error comes with the settings read so far.
  virtual std::pair<Settings, std::optional<base::Error>> GetSettings() = 0;
  virtual base::Result<> SaveSettings(const Settings& settings) = 0;
};

// A consistent copy of the whole database into the (empty or new) file at
// path, made while saves go on.
class BackupSource {
 public:
  virtual ~BackupSource() = default;
  virtual base::Result<> Backup(const std::string& path) = 0;
};

}  // namespace tankwright::storage
