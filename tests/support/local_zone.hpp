#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tankwright::test {

// The station's time zone for as long as the object lives (TZ, as the
// program reads it through localtime_r); the one before comes back after.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    if (const char* before = std::getenv("TZ")) saved_ = before;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~LocalZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

  // Central European time with its summer time, without the zone database.
  static constexpr const char* berlin = "CET-1CEST,M3.5.0,M10.5.0/3";

 private:
  std::optional<std::string> saved_;
};

}  // namespace tankwright::test
