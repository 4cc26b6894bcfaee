/*
 * Keeps finished answers in a small vector, searched linearly under one mutex. A counter raised on
 * each hit and each store marks when an entry was last used.
 */
#include "web/measurements/page_cache.hpp"

#include <algorithm>

namespace tankwright::web::measurements {

std::optional<response::Response> PageCache::find(const ListQuery& query, std::uint64_t version) {
  std::lock_guard lock(mu_);
  const auto found = std::ranges::find_if(entries_, [&](const Entry& e) { return e.query == query; });
  // An outdated entry counts as a miss but stays; the next keep for the same query overwrites it,
  // so no query takes two slots.
  if (found == entries_.end() || found->version != version) return std::nullopt;
  found->used = ++clock_;
  return found->answer;
}

void PageCache::keep(const ListQuery& query, std::uint64_t version, const response::Response& answer) {
  if (answer.body.size() > largestKept) return;
  std::lock_guard lock(mu_);
  auto slot = std::ranges::find_if(entries_, [&](const Entry& e) { return e.query == query; });
  if (slot == entries_.end()) {
    if (entries_.size() < capacity) {
      slot = entries_.emplace(entries_.end());
    } else {
      // With used at 5, 9, 7 and 6, the entry at 5 is replaced.
      slot = std::ranges::min_element(entries_, {}, &Entry::used);
    }
  }
  *slot = Entry{query, version, answer, ++clock_};
}

}  // namespace tankwright::web::measurements
