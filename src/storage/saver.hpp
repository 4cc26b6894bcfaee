#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "base/error.hpp"
#include "storage/kept.hpp"
#include "storage/sqlite.hpp"
#include "storage/stores.hpp"
#include "storage/writes.hpp"

namespace tankwright::storage {

class ListFilter;

// Owns the SQLite database: the blender's log, the register, the sign-off and
// the trail, the settings. Every operation runs under mu, one at a time.
class Saver final : public FillStore,
                    public CylinderStore,
                    public TrailStore,
                    public SettingsStore,
                    public BackupSource {
 public:
  explicit Saver(sqlite::Database db) : db(std::move(db)) {}

  base::Result<> Close();
  // Runs change in one transaction under the lock: it commits when change
  // answers Ending::commit, and leaves nothing behind otherwise (a failure
  // comes back as it is).
  base::Result<Ending> Write(const WriteFunction& change);

  base::Result<std::optional<Measurement>> GetMeasurement(const std::string& id) override;
  base::Result<FillPage> ListMeasurements(const FillQuery& query) override;
  base::Result<std::string> ListAnswer(const FillQuery& query, const AnswerWriter<FillPage>& write) override;
  base::Result<std::vector<LoggedFill>> ListMeasurementRange(const MeasurementRange& range,
                                                             const RangePosition& after,
                                                             std::int64_t limit) override;
  base::Result<std::int64_t> CountMeasurementRange(const MeasurementRange& range) override;

  base::Result<CylinderPage> ListCylinders(std::int64_t limit, std::int64_t offset,
                                           const std::string& search) override;
  base::Result<std::string> ListCylinderAnswer(const RegisterQuery& query,
                                               const AnswerWriter<CylinderPage>& write) override;
  base::Result<std::optional<JudgedCylinder>> GetCylinder(std::int64_t id) override;
  base::Result<cylinders::Rules> GetCylinderRules() override;

  base::Result<std::optional<Signature>> GetSignature(const std::string& id) override;
  base::Result<std::optional<std::vector<Revision>>> ListRevisions(const std::string& id) override;
  base::Result<std::optional<std::vector<Revision>>> ListCylinderRevisions(std::int64_t id) override;

  std::pair<Settings, std::optional<base::Error>> GetSettings() override;
  base::Result<> SaveSettings(const Settings& settings) override;
  base::Result<> Backup(const std::string& path) override;

 private:
  friend class Writes;

  base::Result<> SaveSetting(std::string_view key, std::string_view value);
  // Runs make in one read snapshot of the file, what is kept following its
  // data version.
  base::Result<std::string> inOneSnapshot(const std::function<base::Result<std::string>()>& make);
  base::Result<FillPage> listFills(const FillQuery& query);
  base::Result<CylinderPage> listCylinders(std::int64_t limit, std::int64_t offset, const std::string& search);
  base::Result<std::optional<CylinderLink>> readLink(std::string_view measurementId);
  base::Result<std::optional<Measurement>> readMeasurementRow(std::string_view id);
  base::Result<std::optional<cylinders::Cylinder>> findCylinder(std::int64_t id);
  base::Result<std::optional<JudgedCylinder>> readJudgedCylinder(std::int64_t id);
  base::Result<cylinders::Rules> readRules();
  base::Result<> writeRevision(std::string_view table, std::string_view owner, std::int64_t ownerId,
                               const Stamp& stamp, const std::vector<FieldChange>& changes);
  base::Result<std::vector<Revision>> readRevisions(std::string_view revisions, std::string_view changesTable,
                                                    std::string_view owner, std::int64_t ownerId);
  base::Result<FillExtras> readExtras(std::string_view id, bool cylinder, bool signature);
  base::Result<FillPage> listCylinderFills(const FillQuery& query);
  base::Result<CylinderPage> listCylindersInSnapshot(std::int64_t limit, std::int64_t offset,
                                                     const std::string& search);
  // The total of a filter: the one kept for the file's state, or counted.
  base::Result<std::int64_t> countTotal(const ListFilter& filter);
  base::Result<FillPage> listFirstPages(std::int64_t limit, std::int64_t offset, const ListFilter& filter);
  base::Result<FillPage> listFromMarks(std::int64_t limit, std::int64_t offset, const ListFilter& filter);
  base::Result<FillPage> listInSnapshot(std::int64_t limit, std::int64_t offset, const ListFilter& filter,
                                        bool held);
  base::Result<> takeMarks(PageMarks::Marks& found, std::int64_t offset, const ListFilter& filter);

  std::mutex mu;
  sqlite::Database db;
  Kept kept;  // guarded by mu
};

// Opens (creating when missing) and brings up to date the database at path.
base::Result<std::unique_ptr<Saver>> NewSaver(const std::string& path);

// Closes the rows of a finished query; a failure is only logged.
void closeRows(sqlite::Statement& rows);

}  // namespace tankwright::storage
