/*
 * Remembers totals by search text and drops them once a lookup or a store brings another data
 * version.
 */
#include "storage/count_cache.hpp"

namespace tankwright::storage {

void CountCache::follow(std::uint32_t dataVersion) {
  if (dataVersion == version_) return;
  totals_.clear();
  version_ = dataVersion;
}

std::optional<std::int64_t> CountCache::find(std::uint32_t dataVersion, const std::string& search) {
  follow(dataVersion);
  const auto found = totals_.find(search);
  if (found == totals_.end()) return std::nullopt;
  return found->second;
}

void CountCache::store(std::uint32_t dataVersion, const std::string& search, std::int64_t total) {
  follow(dataVersion);
  if (search.size() > maxSearchBytes) return;
  // Texts typed letter by letter pile up; starting afresh keeps it simple.
  if (totals_.size() >= maxEntries) totals_.clear();
  // With 64 texts held, the next store empties the map first, even for a text already in it, and
  // leaves one entry.
  totals_.insert_or_assign(search, total);
}

}  // namespace tankwright::storage
