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
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0755) == 0) continue;
    const int error = errno;
    struct stat info {};
    // An existing folder is fine, whatever mkdir said about it (EEXIST, or
    // EACCES for a folder like "/" that we could never create).
    if (::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return base::fail(fmt::format("mkdir {}: {}", partial.string(), errno_text(error == EEXIST ? ENOTDIR : error)));
  }
  return {};
}

}  // namespace

Storage::Storage(std::unique_ptr<SaverProvider> saver, const boost::asio::any_io_executor& executor)
    : saver(std::move(saver)), restartCh(executor, 1) {}

std::unique_ptr<Storage> NewWithSaver(std::unique_ptr<SaverProvider> saver,
                                      const boost::asio::any_io_executor& executor) {
  return std::make_unique<Storage>(std::move(saver), executor);
}

base::Result<std::unique_ptr<Storage>> NewWithPath(std::string dir, const boost::asio::any_io_executor& executor) {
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
  auto shared = std::make_shared<const LatestSample>(latestSample);
  std::unique_lock lock(mu);
  for (const auto& sub : latestSampleSubscriber) sub->try_send(boost::system::error_code{}, shared);
}

void Storage::NotifyMeasurementUpdate() {
  std::shared_lock lock(mu);
  for (const auto& sub : measurementUpdateSubscriber) sub->try_send(boost::system::error_code{});
}

base::Result<> Storage::SaveMeasurement(const Measurement& rec) {
  auto saved = saver->Save(rec);
  if (saved) NotifyMeasurementUpdate();
  return saved;
}

std::pair<Settings, std::optional<base::Error>> Storage::GetSettings() { return saver->GetSettings(); }

base::Result<> Storage::SaveSettings(const Settings& cfg) {
  auto saved = saver->SaveSettings(cfg);
  if (saved) restartCh.try_send(boost::system::error_code{});
  return saved;
}

base::Result<std::optional<Measurement>> Storage::GetMeasurement(const std::string& id) {
  return saver->GetMeasurement(id);
}

base::Result<MeasurementPage> Storage::ListMeasurements(std::int64_t limit, std::int64_t offset,
                                                        const std::string& search) {
  return saver->ListMeasurements(limit, offset, search);
}

base::Result<std::uint64_t> Storage::LogVersion() { return saver->LogVersion(); }

base::Result<std::vector<Fill>> Storage::ListMeasurementRange(const MeasurementRange& range,
                                                              const RangePosition& after, std::int64_t limit) {
  return saver->ListMeasurementRange(range, after, limit);
}

base::Result<std::int64_t> Storage::CountMeasurementRange(const MeasurementRange& range) {
  return saver->CountMeasurementRange(range);
}

base::Result<> Storage::Backup(const std::string& path) { return saver->Backup(path); }

base::Result<std::string> Storage::SaveFill(const Measurement& rec, const std::optional<CylinderLink>& cylinder) {
  auto saved = saver->SaveFill(rec, cylinder);
  if (saved) NotifyMeasurementUpdate();
  return saved;
}

base::Result<std::vector<FillExtras>> Storage::ListFillExtras(const std::vector<std::string>& ids, bool cylinder,
                                                          bool signature) {
  return saver->ListFillExtras(ids, cylinder, signature);
}

base::Result<MeasurementPage> Storage::ListCylinderFills(std::int64_t cylinderId, std::int64_t limit,
                                                         std::int64_t offset) {
  return saver->ListCylinderFills(cylinderId, limit, offset);
}

base::Result<CylinderPage> Storage::ListCylinders(std::int64_t limit, std::int64_t offset, const std::string& search) {
  return saver->ListCylinders(limit, offset, search);
}

base::Result<std::optional<JudgedCylinder>> Storage::GetCylinder(std::int64_t id) {
  return saver->GetCylinder(id);
}

base::Result<CylinderSaved> Storage::SaveCylinder(const cylinders::Cylinder& cylinder, std::int64_t now) {
  auto saved = saver->SaveCylinder(cylinder, now);
  if (saved && saved->outcome == CylinderOutcome::stored) NotifyMeasurementUpdate();
  return saved;
}

base::Result<ImportCounts> Storage::ImportCylinders(const std::vector<cylinders::Cylinder>& rows, std::int64_t now,
                                                    bool dryRun) {
  auto imported = saver->ImportCylinders(rows, now, dryRun);
  if (imported && !dryRun && imported->updated > 0) NotifyMeasurementUpdate();
  return imported;
}

base::Result<cylinders::Rules> Storage::GetCylinderRules() { return saver->GetCylinderRules(); }

base::Result<> Storage::SaveCylinderRules(const cylinders::Rules& rules) { return saver->SaveCylinderRules(rules); }

base::Result<> Storage::CorrectFill(const Measurement& corrected, const std::optional<CylinderLink>& cylinder,
                                    const std::string& address, std::int64_t now) {
  auto saved = saver->CorrectFill(corrected, cylinder, address, now);
  if (saved) NotifyMeasurementUpdate();
  return saved;
}

base::Result<SignOutcome> Storage::SignFill(const std::string& id, const Signature& signature) {
  auto signed_ = saver->SignFill(id, signature);
  if (signed_ && *signed_ == SignOutcome::stored) NotifyMeasurementUpdate();
  return signed_;
}

base::Result<std::optional<Signature>> Storage::GetSignature(const std::string& id) { return saver->GetSignature(id); }

base::Result<std::optional<std::vector<Revision>>> Storage::ListRevisions(const std::string& id) {
  return saver->ListRevisions(id);
}

base::Result<> Storage::Close() { return saver->Close(); }

}  // namespace tankwright::storage
