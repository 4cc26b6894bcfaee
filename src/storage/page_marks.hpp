#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/count_cache.hpp"

namespace tankwright::storage {

// Where an entry stands in the list: newest first, and entries of one
// timestamp by ascending id, which is the order the timestamp index keeps
// them in.
struct EntryKey {
  std::int64_t timestamp = 0;
  std::int64_t id = 0;
};

// Marks in the list, by search text, for one state of the database file: the
// key of every spacing-th entry, so that a deep page starts at the nearest
// mark rather than stepping over every entry before it. Kept under the
// Saver's lock and forgotten together with the totals.
class PageMarks {
 public:
  static constexpr std::int64_t spacing = 1000;
  // Bounds on memory: at most this many texts with at most this many marks
  // each (16 × 1024 × 16 bytes, 256 KiB, and only for logs of a million
  // entries paged to their end in 16 searches), no text longer than this.
  static constexpr std::size_t maxTexts = 16;
  static constexpr std::size_t maxMarks = 1024;
  static constexpr std::size_t maxSearchBytes = CountCache::maxSearchBytes;

  struct Marks {
    // keys[i] is the entry at position (i + 1) * spacing.
    std::vector<EntryKey> keys;
    // No further mark can be taken: the list ends before it, or its entry
    // has a timestamp that is not an integer (written by another program).
    bool ended = false;
  };

  // The marks for search at dataVersion, empty at first; null when the text
  // is too long to keep. A new version forgets every mark.
  Marks* find(std::uint32_t dataVersion, const std::string& search);
  void clear() { marks_.clear(); }

 private:
  std::uint32_t version_ = 0;
  std::unordered_map<std::string, Marks> marks_;
};

}  // namespace tankwright::storage
