/*
 * Joins the live signals of the program to its stores. A sample or a change signal is offered,
 * under mu, to the queues subscribed at that moment, and a successful save of the settings leaves
 * a signal in the restart channel. The store accessors take no lock and lead to the one Saver; a
 * hub made without it has at most a settings store of its own. NewWithPath builds the chain from
 * the folder up: directories, database, hub.
 */
#include "storage/storage.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>

#include <fmt/format.h>

#include "storage/saver.hpp"

namespace tankwright::storage {

namespace {

std::string errno_text(int error) {
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// Creates dir and its missing parents with mode 0755 (less the umask).
base::Result<> make_directories(const std::filesystem::path& dir) {
  // Grows by one part per round, so parents come first: "/a/b" tries "/", "/a", then "/a/b".
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0755) == 0) continue;
    // Kept now, because the stat below may overwrite errno.
    const int error = errno;
    struct stat info {};
    // An existing folder is fine, whatever mkdir said about it (EEXIST, or
    // EACCES for a folder like "/" that we could never create).
    if (::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    // EEXIST here means that something other than a folder has the name, so the message says "not
    // a directory" instead of "file exists".
    return base::fail(fmt::format("mkdir {}: {}", partial.string(), errno_text(error == EEXIST ? ENOTDIR : error)));
  }
  return {};
}

}  // namespace

// The restart channel holds one signal. While that one waits, further ones are dropped, so a burst
// of saves leaves a single restart pending.
Storage::Storage(std::unique_ptr<Saver> saver, const boost::asio::any_io_executor& executor)
    : saver(std::move(saver)), restartCh(executor, 1) {}

Storage::Storage(std::unique_ptr<SettingsStore> settings, const boost::asio::any_io_executor& executor)
    : ownSettings(std::move(settings)), restartCh(executor, 1) {}

// Defined here, where saver.hpp is included: the header only declares Saver, and unique_ptr needs
// the complete type to delete it.
Storage::~Storage() = default;

std::unique_ptr<Storage> NewWithSaver(std::unique_ptr<Saver> saver, const boost::asio::any_io_executor& executor) {
  return std::make_unique<Storage>(std::move(saver), executor);
}

std::unique_ptr<Storage> NewWithSettings(std::unique_ptr<SettingsStore> settings,
                                         const boost::asio::any_io_executor& executor) {
  return std::make_unique<Storage>(std::move(settings), executor);
}

base::Result<std::unique_ptr<Storage>> NewWithPath(std::string dir, const boost::asio::any_io_executor& executor) {
  // An empty path would create nothing and name no folder; with "." the database becomes
  // "./tankwright.db".
  if (dir.empty()) dir = ".";
  if (auto made = make_directories(dir); !made) return std::unexpected(made.error());
  auto saver = NewSaver((std::filesystem::path(dir) / "tankwright.db").string());
  if (!saver) return std::unexpected(saver.error());
  return NewWithSaver(std::move(*saver), executor);
}

void Storage::SubscribeForLatestSample(const LatestSampleSubscriber& sub) {
  std::unique_lock lock(mu);
  latestSampleSubscriber.insert(sub);
}

// Erasing and closing under one lock means that no publisher can be offering to the queue while it
// closes, and none finds it afterwards.
void Storage::UnsubscribeForLatestSample(const LatestSampleSubscriber& sub) {
  std::unique_lock lock(mu);
  latestSampleSubscriber.erase(sub);
  sub->close();
}

void Storage::SubscribeMeasurementUpdateSubscriber(const MeasurementUpdateSubscriber& sub) {
  std::unique_lock lock(mu);
  measurementUpdateSubscriber.insert(sub);
}

void Storage::UnsubscribeMeasurementUpdateSubscriber(const MeasurementUpdateSubscriber& sub) {
  std::unique_lock lock(mu);
  measurementUpdateSubscriber.erase(sub);
  sub->close();
}

void Storage::SetLatestSample(const LatestSample& latestSample) {
  // One immutable copy, made before the lock is taken, serves all subscribers.
  auto shared = std::make_shared<const LatestSample>(latestSample);
  std::unique_lock lock(mu);
  // try_send does not wait for room, so the lock is held only briefly whatever the subscribers do.
  for (const auto& sub : latestSampleSubscriber) sub->try_send(boost::system::error_code{}, shared);
}

void Storage::NotifyMeasurementUpdate() {
  std::shared_lock lock(mu);
  for (const auto& sub : measurementUpdateSubscriber) sub->try_send(boost::system::error_code{});
}

base::Result<> Storage::SaveSettings(const Settings& cfg) {
  auto saved = settings().SaveSettings(cfg);
  // Sent only after the settings are stored, so whoever wakes to it can already read them; a
  // failed save causes no restart. A full channel is no error, since a signal is then waiting
  // anyway.
  if (saved) restartCh.try_send(boost::system::error_code{});
  return saved;
}

// This and the other accessors that dereference saver need a hub made with one; on a settings-only
// hub the pointer is null.
FillStore& Storage::fills() { return *saver; }
CylinderStore& Storage::cylinderRegister() { return *saver; }
TrailStore& Storage::trail() { return *saver; }
// The Saver goes first when there is one. Without it ownSettings must be set, so a hub made with
// nullptr must not get here.
SettingsStore& Storage::settings() { return saver ? static_cast<SettingsStore&>(*saver) : *ownSettings; }
BackupSource& Storage::backups() { return *saver; }
Saver& Storage::database() { return *saver; }

// With no Saver there is nothing to close, which counts as success.
base::Result<> Storage::Close() { return saver ? saver->Close() : base::Result<>{}; }

}  // namespace tankwright::storage
