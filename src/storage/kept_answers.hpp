#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tankwright::storage {

// The bodies of the last few different list answers. Every open page asks
// for the same page again after each change of the log, and between changes
// the answer is the same bytes: it is made once per change instead of once
// per request. Key is what makes two requests the same (compared with ==).
// Kept (kept.hpp) drops them with everything else it keeps.
template <class Key>
class KeptAnswers {
 public:
  static constexpr std::size_t capacity = 4;
  // Larger answers (long pages) are not kept: at most capacity of these.
  static constexpr std::size_t largestKept = 64 * 1024;

  std::optional<std::string> find(const Key& key) {
    const auto found = std::ranges::find_if(entries_, [&](const Entry& e) { return e.key == key; });
    if (found == entries_.end()) return std::nullopt;
    found->used = ++clock_;
    return found->body;
  }

  // Keeps body for key, in place of the least recently used.
  void keep(const Key& key, const std::string& body) {
    if (body.size() > largestKept) return;
    auto slot = std::ranges::find_if(entries_, [&](const Entry& e) { return e.key == key; });
    if (slot == entries_.end()) {
      if (entries_.size() < capacity) {
        slot = entries_.emplace(entries_.end());
      } else {
        slot = std::ranges::min_element(entries_, {}, &Entry::used);
      }
    }
    *slot = Entry{key, body, ++clock_};
  }

  void clear() { entries_.clear(); }

 private:
  struct Entry {
    Key key;
    std::string body;
    std::uint64_t used = 0;
  };

  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
};

}  // namespace tankwright::storage
