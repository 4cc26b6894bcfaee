#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "printing/print_payload.hpp"

namespace tankwright::printing::test {

// The label of the examples: oxygen 32, helium 0, MOD 33, on the default
// label of 100 × 160 mm, printed on 16.12.2026 at 07:05 in Berlin.
PrintPayload examplePayload(std::string templateName);
inline constexpr std::int64_t exampleTime = 1797401100;  // 2026-12-16 06:05:00 UTC

// Sets TZ while it lives.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

// Sets an environment variable while it lives (PATH for stand-in tools).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string saved_;
};

// Writes an executable shell script.
void writeScript(const std::filesystem::path& file, const std::string& body);

std::string readFile(const std::filesystem::path& file);

// Polls until done() holds or the time is up; the result of the last try.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Runs a poppler tool on a file and returns its output ("" when it fails).
std::string runTool(const std::string& tool, const std::vector<std::string>& args);

}  // namespace tankwright::printing::test
