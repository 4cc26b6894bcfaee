#pragma once

#include <memory>
#include <set>
#include <shared_mutex>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "base/error.hpp"
#include "storage/latest_sample.hpp"
#include "storage/stores.hpp"

namespace tankwright::storage {

class Saver;

using RestartQueue = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

// The hub through which live readings and the signals of change reach every
// part of the program, and the holder of the database's stores. Publishing
// only ever offers into subscriber queues, so no subscriber can slow the
// publisher or the other subscribers.
class Storage {
 public:
  // The hub with the database: every store is the Saver's.
  Storage(std::unique_ptr<Saver> saver, const boost::asio::any_io_executor& executor);
  // The hub with settings only (the serial side's tests), or with none.
  Storage(std::unique_ptr<SettingsStore> settings, const boost::asio::any_io_executor& executor);
  ~Storage();

  void SubscribeForLatestSample(const LatestSampleSubscriber& sub);
  void UnsubscribeForLatestSample(const LatestSampleSubscriber& sub);
  void SubscribeMeasurementUpdateSubscriber(const MeasurementUpdateSubscriber& sub);
  void UnsubscribeMeasurementUpdateSubscriber(const MeasurementUpdateSubscriber& sub);

  void SetLatestSample(const LatestSample& latestSample);
  // Tells every open page that the log changed.
  void NotifyMeasurementUpdate();
  RestartQueue& RestartChan() { return restartCh; }

  // Keeps the settings and has the serial side start over with them.
  base::Result<> SaveSettings(const Settings& cfg);

  // The database's stores. They read; the fill book's operations change the
  // record through database().Write, one transaction each.
  FillStore& fills();
  CylinderStore& cylinderRegister();
  TrailStore& trail();
  SettingsStore& settings();
  BackupSource& backups();
  Saver& database();

  base::Result<> Close();

 private:
  std::shared_mutex mu;
  std::set<LatestSampleSubscriber> latestSampleSubscriber;
  std::set<MeasurementUpdateSubscriber> measurementUpdateSubscriber;
  std::unique_ptr<Saver> saver;
  std::unique_ptr<SettingsStore> ownSettings;  // when there is no Saver
  RestartQueue restartCh;
};

std::unique_ptr<Storage> NewWithSaver(std::unique_ptr<Saver> saver, const boost::asio::any_io_executor& executor);
// The hub with settings only (none: nullptr).
std::unique_ptr<Storage> NewWithSettings(std::unique_ptr<SettingsStore> settings,
                                         const boost::asio::any_io_executor& executor);

// Creates dir (0755, with parents; "." when empty) and opens tankwright.db in it.
base::Result<std::unique_ptr<Storage>> NewWithPath(std::string dir, const boost::asio::any_io_executor& executor);

}  // namespace tankwright::storage
