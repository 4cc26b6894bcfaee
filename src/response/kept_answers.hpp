#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "response/http_response.hpp"

namespace tankwright::response {

// The answers to the last few different list requests, each with the file's
// data version it was made under. Every open page asks for the same page
// again after each change of the log, and between changes the answer is the
// same bytes: it is made once per change instead of once per request. Key
// is what makes two requests the same (compared with ==).
template <class Key>
class KeptAnswers {
 public:
  static constexpr std::size_t capacity = 4;
  // Larger answers (long pages) are not kept: at most capacity of these.
  static constexpr std::size_t largestKept = 64 * 1024;

  // The answer kept for key, if it was made under version.
  std::optional<Response> find(const Key& key, std::uint64_t version) {
    std::lock_guard lock(mu_);
    const auto found = std::ranges::find_if(entries_, [&](const Entry& e) { return e.key == key; });
    if (found == entries_.end() || found->version != version) return std::nullopt;
    found->used = ++clock_;
    return found->answer;
  }

  // Keeps answer for key under version, in place of the least recently used.
  void keep(const Key& key, std::uint64_t version, const Response& answer) {
    if (answer.body.size() > largestKept) return;
    std::lock_guard lock(mu_);
    auto slot = std::ranges::find_if(entries_, [&](const Entry& e) { return e.key == key; });
    if (slot == entries_.end()) {
      if (entries_.size() < capacity) {
        slot = entries_.emplace(entries_.end());
      } else {
        slot = std::ranges::min_element(entries_, {}, &Entry::used);
      }
    }
    *slot = Entry{key, version, answer, ++clock_};
  }

 private:
  struct Entry {
    Key key;
    std::uint64_t version = 0;
    Response answer;
    std::uint64_t used = 0;
  };

  std::mutex mu_;
  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
};

}  // namespace tankwright::response
