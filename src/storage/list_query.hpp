#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "storage/page_marks.hpp"
#include "storage/sqlite.hpp"

namespace tankwright::storage {

// The search of the list: blender or customer contains the text, and LIKE's
// wildcards in it act as wildcards. An empty text matches every entry.
class SearchFilter {
 public:
  explicit SearchFilter(const std::string& search);

  // "WHERE …" of the filter, or nothing.
  const std::string& where() const { return where_; }
  // " AND (…)" of the filter, or nothing.
  const std::string& andAlso() const { return and_also_; }
  // Binds the filter's parameters from index next on; returns the next free index.
  int bind(sqlite::Statement& stmt, int next) const;

 private:
  std::string where_;
  std::string and_also_;
  std::string pattern_;
};

// Reads the list, newest first, from its start or from a mark. From the mark
// (T, I) on the list holds the entries of timestamp T with id I or higher by
// ascending id, then every entry older than T in the list's own order: a seek
// into the timestamp index where the list's own statement steps over every
// entry before the mark. Statements are prepared once and run again.
class ListWalk {
 public:
  using Visit = std::function<base::Result<>(const sqlite::Statement& row)>;

  // columns: what visit reads from each row.
  ListWalk(sqlite::Database& db, std::string columns, const SearchFilter& filter)
      : db_(db), columns_(std::move(columns)), filter_(filter) {}

  // Hands visit at most limit (at least 1) entries from the skip-th after from
  // on (after the start of the list when from is empty); returns how many.
  base::Result<std::int64_t> read(const std::optional<EntryKey>& from, std::int64_t skip, std::int64_t limit,
                                  const Visit& visit);

 private:
  base::Result<sqlite::Statement*> prepared(std::optional<sqlite::Statement>& slot, const std::string& sql);
  base::Result<std::int64_t> run(sqlite::Statement& stmt, const Visit& visit);
  base::Result<std::int64_t> sameTimeCount(const EntryKey& from);

  sqlite::Database& db_;
  std::string columns_;
  const SearchFilter& filter_;
  std::optional<sqlite::Statement> newest_;
  std::optional<sqlite::Statement> same_time_;
  std::optional<sqlite::Statement> same_time_count_;
  std::optional<sqlite::Statement> older_;
};

}  // namespace tankwright::storage
