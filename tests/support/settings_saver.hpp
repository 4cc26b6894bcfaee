#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "support/log_only_saver.hpp"

namespace tankwright::test {

// Persistence stand-in that keeps only the settings, in memory. Reads fail
// with readFailure while it is set. Safe to use from any thread.
class SettingsSaver final : public LogOnlySaver {
 public:
  explicit SettingsSaver(storage::Settings initial = {}) : settings_(std::move(initial)) {}

  void failReads(std::optional<std::string> failure) {
    std::lock_guard lock(mu_);
    readFailure_ = std::move(failure);
  }

  base::Result<> Close() override { return {}; }
  base::Result<std::optional<storage::Measurement>> GetMeasurement(const std::string&) override {
    return std::nullopt;
  }
  std::pair<storage::Settings, std::optional<base::Error>> GetSettings() override {
    std::lock_guard lock(mu_);
    if (readFailure_) return {storage::Settings{}, base::Error(*readFailure_)};
    return {settings_, std::nullopt};
  }
  base::Result<storage::MeasurementPage> ListMeasurements(std::int64_t, std::int64_t, const std::string&) override {
    return storage::MeasurementPage{};
  }
  base::Result<std::uint64_t> LogVersion() override { return 0; }
  base::Result<std::vector<storage::Fill>> ListMeasurementRange(const storage::MeasurementRange&,
                                                                const storage::RangePosition&, std::int64_t) override {
    return std::vector<storage::Fill>{};
  }
  base::Result<std::int64_t> CountMeasurementRange(const storage::MeasurementRange&) override { return 0; }
  base::Result<> Backup(const std::string&) override { return base::fail("no database"); }
  base::Result<> Save(const storage::Measurement&) override { return {}; }
  base::Result<> SaveSettings(const storage::Settings& settings) override {
    std::lock_guard lock(mu_);
    settings_ = settings;
    return {};
  }

 private:
  std::mutex mu_;
  storage::Settings settings_;
  std::optional<std::string> readFailure_;
};

}  // namespace tankwright::test
