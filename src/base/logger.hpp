#pragma once

#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace spdlog {
class logger;
}

namespace tankwright::base {

// The one process-wide logger: standard error, every line prefixed with the
// local date and time ("2026/12/16 07:05:09 "), one write per line.
spdlog::logger& logger();

// Writes one log entry. A line feed is added unless the text ends with one.
void log_line(std::string_view text);

template <class... Args>
void log(fmt::format_string<Args...> format, Args&&... args) {
  log_line(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace tankwright::base
