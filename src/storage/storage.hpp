#pragma once

#include <memory>
#include <set>
#include <shared_mutex>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "base/error.hpp"
#include "storage/latest_sample.hpp"
#include "storage/saver_provider.hpp"

namespace tankwright::storage {

using RestartQueue = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

// The hub through which every part of the program reaches live readings and
// the database. Publishing only ever offers into subscriber queues, so no
// subscriber can slow the publisher or the other subscribers.
class Storage {
 public:
  Storage(std::unique_ptr<SaverProvider> saver, const boost::asio::any_io_executor& executor);

  void SubscribeForLatestSample(const LatestSampleSubscriber& sub);
  void UnsubscribeForLatestSample(const LatestSampleSubscriber& sub);
  void SubscribeMeasurementUpdateSubscriber(const MeasurementUpdateSubscriber& sub);
  void UnsubscribeMeasurementUpdateSubscriber(const MeasurementUpdateSubscriber& sub);

  void SetLatestSample(const LatestSample& latestSample);
  void NotifyMeasurementUpdate();
  RestartQueue& RestartChan() { return restartCh; }

  base::Result<> SaveMeasurement(const Measurement& rec);
  std::pair<Settings, std::optional<base::Error>> GetSettings();
  base::Result<> SaveSettings(const Settings& cfg);
  base::Result<std::optional<Measurement>> GetMeasurement(const std::string& id);
  base::Result<MeasurementPage> ListMeasurements(std::int64_t limit, std::int64_t offset, const std::string& search);
  base::Result<std::uint64_t> LogVersion();
  base::Result<std::vector<Fill>> ListMeasurementRange(const MeasurementRange& range, const RangePosition& after,
                                                       std::int64_t limit);
  base::Result<std::int64_t> CountMeasurementRange(const MeasurementRange& range);
  base::Result<> Backup(const std::string& path);

  // The register of cylinders; see SaverProvider. Saves that change what the
  // log shows (an entry, a cylinder's serial) tell the log's subscribers.
  base::Result<std::string> SaveFill(const Measurement& rec, const std::optional<CylinderLink>& cylinder);
  base::Result<std::vector<storage::FillExtras>> ListFillExtras(const std::vector<std::string>& ids, bool cylinder, bool signature);
  base::Result<MeasurementPage> ListCylinderFills(std::int64_t cylinderId, std::int64_t limit, std::int64_t offset);
  base::Result<CylinderPage> ListCylinders(std::int64_t limit, std::int64_t offset, const std::string& search);
  base::Result<std::optional<JudgedCylinder>> GetCylinder(std::int64_t id);
  base::Result<CylinderSaved> SaveCylinder(const cylinders::Cylinder& cylinder, std::int64_t now);
  base::Result<ImportCounts> ImportCylinders(const std::vector<cylinders::Cylinder>& rows, std::int64_t now,
                                             bool dryRun);
  base::Result<cylinders::Rules> GetCylinderRules();
  base::Result<> SaveCylinderRules(const cylinders::Rules& rules);

  // The sign-off and the corrections; see SaverProvider. Both tell the log's
  // subscribers.
  base::Result<> CorrectFill(const Measurement& corrected, const std::optional<CylinderLink>& cylinder,
                             const std::string& address, std::int64_t now);
  base::Result<SignOutcome> SignFill(const std::string& id, const Signature& signature);
  base::Result<std::optional<Signature>> GetSignature(const std::string& id);
  base::Result<std::optional<std::vector<Revision>>> ListRevisions(const std::string& id);
  base::Result<> Close();

 private:
  std::shared_mutex mu;
  std::set<LatestSampleSubscriber> latestSampleSubscriber;
  std::set<MeasurementUpdateSubscriber> measurementUpdateSubscriber;
  std::unique_ptr<SaverProvider> saver;
  RestartQueue restartCh;
};

std::unique_ptr<Storage> NewWithSaver(std::unique_ptr<SaverProvider> saver,
                                      const boost::asio::any_io_executor& executor);

// Creates dir (0755, with parents; "." when empty) and opens tankwright.db in it.
base::Result<std::unique_ptr<Storage>> NewWithPath(std::string dir, const boost::asio::any_io_executor& executor);

}  // namespace tankwright::storage
