#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "storage/cylinder_records.hpp"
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
  bool signaturePaths = false;  // the drawings too (the printed log draws them)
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
  virtual base::Result<std::vector<Fill>> ListMeasurementRange(const MeasurementRange& range,
                                                               const RangePosition& after, std::int64_t limit) = 0;
  // How many entries a range holds.
  virtual base::Result<std::int64_t> CountMeasurementRange(const MeasurementRange& range) = 0;
  // A consistent copy of the whole database into the (empty or new) file at
  // path, made while saves go on.
  virtual base::Result<> Backup(const std::string& path) = 0;
  virtual base::Result<> Save(const Measurement& measurement) = 0;
  virtual base::Result<> SaveSettings(const Settings& settings) = 0;

  // The register of cylinders and the fills that name one.
  //
  // Saves an entry with the cylinder it was filled into, both or neither; a
  // new entry's id comes back. Without a link it is Save.
  virtual base::Result<std::string> SaveFill(const Measurement& measurement,
                                             const std::optional<CylinderLink>& cylinder) = 0;
  // What is kept beside the entries named by ids, in their order: their
  // cylinder links, their signatures and corrections, as asked.
  virtual base::Result<std::vector<storage::FillExtras>> ListFillExtras(const std::vector<std::string>& ids, bool cylinder, bool signature) = 0;
  // The fills of one cylinder, newest first.
  virtual base::Result<MeasurementPage> ListCylinderFills(std::int64_t cylinderId, std::int64_t limit,
                                                          std::int64_t offset) = 0;
  // Serial or owner holds search as it stands (ASCII letters without regard
  // to case), ordered by serial; with the rules, read in the same snapshot.
  virtual base::Result<CylinderPage> ListCylinders(std::int64_t limit, std::int64_t offset,
                                                   const std::string& search) = 0;
  virtual base::Result<std::optional<JudgedCylinder>> GetCylinder(std::int64_t id) = 0;
  // Creates (no Id) or updates the cylinder; now is its change time.
  virtual base::Result<CylinderSaved> SaveCylinder(const cylinders::Cylinder& cylinder, std::int64_t now) = 0;
  // Adds the cylinders whose serial is new and updates the others, all or
  // none; a dry run reports the same counts and keeps nothing.
  virtual base::Result<ImportCounts> ImportCylinders(const std::vector<cylinders::Cylinder>& rows, std::int64_t now,
                                                     bool dryRun) = 0;
  virtual base::Result<cylinders::Rules> GetCylinderRules() = 0;

  // The diver's sign-off and the trail of corrections.
  //
  // Corrects an entry (and its cylinder link, when one is given) and, when
  // that changes a value, records what changed, when and from where: all in
  // one transaction. Nothing in the program changes an entry otherwise.
  virtual base::Result<> CorrectFill(const Measurement& corrected, const std::optional<CylinderLink>& cylinder,
                                     const std::string& address, std::int64_t now) = 0;
  // Stores the signature of entry id with the values it has now.
  virtual base::Result<SignOutcome> SignFill(const std::string& id, const Signature& signature) = 0;
  virtual base::Result<std::optional<Signature>> GetSignature(const std::string& id) = 0;
  // The corrections of an entry, oldest first; nothing when it does not exist.
  virtual base::Result<std::optional<std::vector<Revision>>> ListRevisions(const std::string& id) = 0;
  virtual base::Result<> SaveCylinderRules(const cylinders::Rules& rules) = 0;
};

}  // namespace tankwright::storage
