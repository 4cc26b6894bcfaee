/*
 * Sends log entries to standard error through one shared logger, created on first use. Text gets
 * its line feed before it reaches the logger, so prefix, text and line end go out together.
 */
#include "base/logger.hpp"

#include <memory>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace tankwright::base {

namespace {

std::shared_ptr<spdlog::logger> make_logger() {
  auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  // The line feed is ours to add (see log_line), so the formatter adds none.
  sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
      "%Y/%m/%d %H:%M:%S %v", spdlog::pattern_time_type::local, ""));
  auto made = std::make_shared<spdlog::logger>("tankwright", std::move(sink));
  made->set_level(spdlog::level::info);
  made->flush_on(spdlog::level::info);
  return made;
}

}  // namespace

spdlog::logger& logger() {
  // Initialisation of a local static runs once, even when several threads log first at the same
  // time.
  static const std::shared_ptr<spdlog::logger> instance = make_logger();
  return *instance;
}

void log_line(std::string_view text) {
  if (text.empty() || text.back() != '\n') {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    // The text goes in without format arguments, so braces in it are written as they stand.
    logger().log(spdlog::level::info, std::string_view(line));
  } else {
    logger().log(spdlog::level::info, text);
  }
}

}  // namespace tankwright::base
