/*
 * Gives the printing tests a ready-made payload, environment variables that are put back when a
 * scope ends, and helpers to write scripts, read files, poll and run tools. The scoped classes
 * change the environment of the whole process, so scopes for the same variable must end in reverse
 * order to restore the right value.
 */
#include "printing_fixtures.hpp"

#include <stdlib.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "base/child_process.hpp"

namespace tankwright::printing::test {

PrintPayload examplePayload(std::string templateName) {
  PrintPayload payload;
  payload.MetaData = {std::move(templateName), "LabelPDF", 100, 160, "Tauchbasis Müller"};
  payload.Overwrite.Timestamp = exampleTime;
  payload.Overwrite.Oxygen = 32;
  payload.Overwrite.Helium = 0;
  payload.Overwrite.Mod = 33;
  payload.Overwrite.Customer = "Jürgen Müller";
  // Differs from Overwrite in time (an hour earlier, 1797397500) and MOD (32, not 33), so mixing
  // the two up can show on a label.
  payload.Orig = {std::nullopt, exampleTime - 3600, 32.4f, 0, 21.5f, 1013.25f, 232, 32, "  Hans Straße ", "Jürgen Müller"};
  return payload;
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  if (const char* tz = std::getenv("TZ")) {
    // Tells a variable set to the empty string from one that was not set, which the destructor
    // removes again.
    had_ = true;
    saved_ = tz;
  }
  ::setenv("TZ", zone, 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (had_) {
    ::setenv("TZ", saved_.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    saved_ = old;
  }
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    ::setenv(name_.c_str(), saved_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

void writeScript(const std::filesystem::path& file, const std::string& body) {
  std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One more try after the deadline catches a condition that came true during the last sleep.
  return done();
}

std::string runTool(const std::string& tool, const std::vector<std::string>& args) {
  const auto ran = base::run_program(tool, args, std::chrono::seconds(30));
  if (!ran || !ran->succeeded()) return {};
  return ran->output;
}

}  // namespace tankwright::printing::test
