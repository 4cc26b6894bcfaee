#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "base/error.hpp"
#include "storage/count_cache.hpp"
#include "storage/page_marks.hpp"
#include "storage/register_index.hpp"
#include "storage/saver_provider.hpp"
#include "storage/sqlite.hpp"

namespace tankwright::storage {

class SearchFilter;

// Owns the SQLite database: the blender's log and the settings. Every
// operation runs under mu, one at a time.
class Saver final : public SaverProvider {
 public:
  explicit Saver(sqlite::Database db) : db(std::move(db)) {}

  base::Result<> Close() override;
  base::Result<std::optional<Measurement>> GetMeasurement(const std::string& id) override;
  std::pair<Settings, std::optional<base::Error>> GetSettings() override;
  base::Result<MeasurementPage> ListMeasurements(std::int64_t limit, std::int64_t offset,
                                                 const std::string& search) override;
  base::Result<std::uint64_t> LogVersion() override;
  base::Result<std::vector<Fill>> ListMeasurementRange(const MeasurementRange& range, const RangePosition& after,
                                                       std::int64_t limit) override;
  base::Result<std::int64_t> CountMeasurementRange(const MeasurementRange& range) override;
  base::Result<> Backup(const std::string& path) override;
  base::Result<> Save(const Measurement& measurement) override;
  base::Result<> SaveSettings(const Settings& settings) override;

  base::Result<std::string> SaveFill(const Measurement& measurement,
                                     const std::optional<CylinderLink>& cylinder) override;
  base::Result<std::vector<storage::FillExtras>> ListFillExtras(const std::vector<std::string>& ids, bool cylinder, bool signature) override;
  base::Result<MeasurementPage> ListCylinderFills(std::int64_t cylinderId, std::int64_t limit,
                                                  std::int64_t offset) override;
  base::Result<CylinderPage> ListCylinders(std::int64_t limit, std::int64_t offset,
                                           const std::string& search) override;
  base::Result<std::optional<JudgedCylinder>> GetCylinder(std::int64_t id) override;
  base::Result<CylinderSaved> SaveCylinder(const cylinders::Cylinder& cylinder, std::int64_t now) override;
  base::Result<ImportCounts> ImportCylinders(const std::vector<cylinders::Cylinder>& rows, std::int64_t now,
                                             bool dryRun) override;
  base::Result<cylinders::Rules> GetCylinderRules() override;
  base::Result<> SaveCylinderRules(const cylinders::Rules& rules) override;
  base::Result<> CorrectFill(const Measurement& corrected, const std::optional<CylinderLink>& cylinder,
                             const std::string& address, std::int64_t now) override;
  base::Result<SignOutcome> SignFill(const std::string& id, const Signature& signature) override;
  base::Result<std::optional<Signature>> GetSignature(const std::string& id) override;
  base::Result<std::optional<std::vector<Revision>>> ListRevisions(const std::string& id) override;

 private:
  base::Result<> CreateMeasurement(const Measurement& measurement);
  base::Result<> UpdateMeasurement(const Measurement& measurement);
  base::Result<> SaveSetting(std::string_view key, std::string_view value);
  base::Result<> linkCylinder(std::string_view measurementId, const CylinderLink& link);
  base::Result<std::optional<CylinderLink>> readLink(std::string_view measurementId);
  base::Result<std::optional<Measurement>> readMeasurementRow(std::string_view id);
  base::Result<std::optional<cylinders::Cylinder>> findCylinder(std::string_view column, std::int64_t id,
                                                                std::string_view serial);
  base::Result<cylinders::Rules> readRules();
  base::Result<CylinderPage> listCylindersInSnapshot(std::int64_t limit, std::int64_t offset,
                                                     const std::string& search);
  base::Result<> writeCylinder(const cylinders::Cylinder& cylinder, std::int64_t now);
  // Forgets what was kept about the log's pages: after every write of ours.
  void forgetPages();
  // The total for search: the one kept for the file's state, or counted.
  base::Result<std::int64_t> countTotal(const std::string& search, const SearchFilter& filter);
  base::Result<MeasurementPage> listFromMarks(std::int64_t limit, std::int64_t offset, const std::string& search,
                                              const SearchFilter& filter);
  base::Result<MeasurementPage> listInSnapshot(std::int64_t limit, std::int64_t offset, const std::string& search,
                                               const SearchFilter& filter, bool held);
  base::Result<> takeMarks(PageMarks::Marks& found, std::int64_t offset, const SearchFilter& filter);

  std::mutex mu;
  sqlite::Database db;
  // Guarded by mu. Forgotten on every write of ours and whenever the file's
  // data version shows a change by another connection.
  CountCache counts;
  PageMarks marks;
  RegisterIndex cylinderIndex;
};

// Opens (creating when missing) and brings up to date the database at path.
base::Result<std::unique_ptr<Saver>> NewSaver(const std::string& path);

// Closes the rows of a finished query; a failure is only logged.
void closeRows(sqlite::Statement& rows);

}  // namespace tankwright::storage
