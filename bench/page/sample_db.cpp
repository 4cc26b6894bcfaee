// Writes tankwright.db with a generated blender's log into a directory, for the page's
// figures (bench/page/fill_panel.mjs): the same log as the load tool's.
//   tankwright_sample_db DIR [ENTRIES]      (default 100,000 entries)
#include <charconv>
#include <iostream>
#include <optional>
#include <string_view>

#include "support/sample_log.hpp"

namespace {

std::optional<int> parseCount(std::string_view text) {
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc{} || end != text.data() + text.size() || count < 0) return std::nullopt;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const auto entries = argc == 3 ? parseCount(argv[2]) : std::optional<int>(100000);
  if ((argc != 2 && argc != 3) || !entries) {
    std::cerr << "usage: tankwright_sample_db DIR [ENTRIES]\n";
    return 2;
  }
  if (auto filled = tankwright::bench::fillLog(argv[1], *entries); !filled) {
    std::cerr << "cannot make the log: " << filled.error().message() << '\n';
    return 1;
  }
  return 0;
}
