#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace tankwright::storage {

// Totals of the log by search text, for one state of the database file.
// Counting every entry that matches a search takes milliseconds on a long
// log, while the log view asks for the total with every page. The Saver
// keeps one of these under its lock.
class CountCache {
 public:
  // Bounds on memory: at most this many texts, none longer than this.
  static constexpr std::size_t maxEntries = 64;
  static constexpr std::size_t maxSearchBytes = 256;

  // The total counted before for search, when the file's data version is
  // still the one it was counted at. A new version forgets every total.
  std::optional<std::int64_t> find(std::uint32_t dataVersion, const std::string& search);
  void store(std::uint32_t dataVersion, const std::string& search, std::int64_t total);
  void clear() { totals_.clear(); }

 private:
  void follow(std::uint32_t dataVersion);

  std::uint32_t version_ = 0;
  std::unordered_map<std::string, std::int64_t> totals_;
};

}  // namespace tankwright::storage
