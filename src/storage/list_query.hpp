#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "storage/page_marks.hpp"
#include "storage/sqlite.hpp"
#include "storage/stores.hpp"

namespace tankwright::storage {

// What the list is filtered by: blender or customer contains the search
// text (LIKE's wildcards in it act as wildcards), the timestamp lies in
// [from, to), and the cylinder of the fill, as it was at the fill, has a
// serial whose key contains serialKey. An empty text, the whole range and
// an empty key filter nothing.
class ListFilter {
 public:
  ListFilter(const std::string& search, std::int64_t from, std::int64_t to, const std::string& serialKey);
  explicit ListFilter(const FillQuery& query) : ListFilter(query.search, query.from, query.to, query.serialKey) {}

  // "WHERE …" of the filter, or nothing.
  const std::string& where() const { return where_; }
  // " AND (…)" of the filter, or nothing.
  const std::string& andAlso() const { return and_also_; }
  // Binds the filter's parameters from index next on; returns the next free index.
  int bind(sqlite::Statement& stmt, int next) const;
  // What totals and marks are kept by: the search text alone when nothing
  // else filters, so two filters have one key only when they are the same.
  const std::string& key() const { return key_; }

 private:
  std::string where_;
  std::string and_also_;
  std::string pattern_;
  std::optional<std::pair<std::int64_t, std::int64_t>> period_;
  std::string serial_key_;
  std::string key_;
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
  ListWalk(sqlite::Database& db, std::string columns, const ListFilter& filter)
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
  const ListFilter& filter_;
  std::optional<sqlite::Statement> newest_;
  std::optional<sqlite::Statement> same_time_;
  std::optional<sqlite::Statement> same_time_count_;
  std::optional<sqlite::Statement> older_;
};

}  // namespace tankwright::storage
