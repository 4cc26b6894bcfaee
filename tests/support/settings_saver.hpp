#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "storage/stores.hpp"

namespace tankwright::test {

// Settings kept in memory, for the serial side's tests. Reads fail
// with readFailure while it is set. Safe to use from any thread.
class SettingsSaver final : public storage::SettingsStore {
 public:
  explicit SettingsSaver(storage::Settings initial = {}) : settings_(std::move(initial)) {}

  void failReads(std::optional<std::string> failure) {
    std::lock_guard lock(mu_);
    readFailure_ = std::move(failure);
  }

  std::pair<storage::Settings, std::optional<base::Error>> GetSettings() override {
    std::lock_guard lock(mu_);
    if (readFailure_) return {storage::Settings{}, base::Error(*readFailure_)};
    return {settings_, std::nullopt};
  }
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
