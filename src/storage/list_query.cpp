#include "storage/list_query.hpp"

#include <fmt/format.h>

#include "storage/saver.hpp"

namespace tankwright::storage {

ListFilter::ListFilter(const std::string& search, std::int64_t from, std::int64_t to, const std::string& serialKey)
    : serial_key_(serialKey), key_(search) {
  constexpr std::string_view names = "blender LIKE ? OR customer LIKE ?";
  if (from != FillQuery{}.from || to != FillQuery{}.to) period_.emplace(from, to);
  if (!search.empty()) pattern_ = "%" + search + "%";
  std::string condition;
  if (!period_ && serial_key_.empty()) {
    if (search.empty()) return;
    condition = names;
  } else {
    const auto add = [&](std::string_view part) {
      if (!condition.empty()) condition += " AND ";
      condition += part;
    };
    if (!search.empty()) add("(" + std::string(names) + ")");
    if (period_) add("timestamp >= ? AND timestamp < ?");
    // Looked up per entry the list walks: a page keys only the serials of
    // the entries it passes (within the period, when there is one), not
    // every fill's, and the list keeps walking the timestamp index in its
    // own order (ties by id), which the marks of deep pages rely on.
    if (!serial_key_.empty()) {
      add("EXISTS (SELECT 1 FROM fill_cylinders f WHERE f.measurement_id = measurements.id "
          "AND instr(serial_key(f.serial), ?) > 0)");
    }
  }
  where_ = "WHERE " + condition;
  and_also_ = " AND (" + condition + ")";
  // A search alone keeps its text as its key, which then never begins with
  // a zero byte; every other filter's key does and spells out every part.
  if (period_ || !serial_key_.empty() || search.starts_with('\0')) {
    key_ = fmt::format("{}{} {} {} ", '\0', from, to, search.size()) + search + serial_key_;
  }
}

int ListFilter::bind(sqlite::Statement& stmt, int next) const {
  if (!pattern_.empty()) {
    stmt.bind(next++, pattern_);
    stmt.bind(next++, pattern_);
  }
  if (period_) {
    stmt.bind(next++, period_->first);
    stmt.bind(next++, period_->second);
  }
  if (!serial_key_.empty()) stmt.bind(next++, serial_key_);
  return next;
}

base::Result<std::int64_t> ListWalk::read(const std::optional<EntryKey>& from, std::int64_t skip,
                                          std::int64_t limit, const Visit& visit) {
  const std::string select = "SELECT " + columns_ + " FROM measurements ";
  if (!from) {
    auto newest = prepared(newest_, select + filter_.where() + " ORDER BY timestamp DESC LIMIT ? OFFSET ?");
    if (!newest) return std::unexpected(newest.error());
    const int next = filter_.bind(**newest, 0);
    (*newest)->bind(next, limit);
    (*newest)->bind(next + 1, skip);
    return run(**newest, visit);
  }

  auto same_time = prepared(same_time_, select + "WHERE timestamp = ? AND id >= ?" + filter_.andAlso() +
                                            " ORDER BY id LIMIT ? OFFSET ?");
  if (!same_time) return std::unexpected(same_time.error());
  (*same_time)->bind(0, from->timestamp);
  (*same_time)->bind(1, from->id);
  const int next = filter_.bind(**same_time, 2);
  (*same_time)->bind(next, limit);
  (*same_time)->bind(next + 1, skip);
  const auto same = run(**same_time, visit);
  if (!same || *same == limit) return same;

  // The entries of the mark's timestamp are used up: the rest comes from the
  // older ones. When none of them was on the page, the skip went past them
  // and goes on by what is left of it.
  std::int64_t older_skip = 0;
  if (*same == 0 && skip > 0) {
    const auto counted = sameTimeCount(*from);
    if (!counted) return counted;
    older_skip = skip - *counted;
  }
  auto older = prepared(older_, select + "WHERE timestamp < ?" + filter_.andAlso() +
                                    " ORDER BY timestamp DESC LIMIT ? OFFSET ?");
  if (!older) return std::unexpected(older.error());
  (*older)->bind(0, from->timestamp);
  const int after = filter_.bind(**older, 1);
  (*older)->bind(after, limit - *same);
  (*older)->bind(after + 1, older_skip);
  const auto rest = run(**older, visit);
  if (!rest) return rest;
  return *same + *rest;
}

base::Result<sqlite::Statement*> ListWalk::prepared(std::optional<sqlite::Statement>& slot, const std::string& sql) {
  if (!slot) {
    auto stmt = db_.prepare_kept(sql);
    if (!stmt) return std::unexpected(stmt.error());
    slot.emplace(std::move(*stmt));
  }
  return &*slot;
}

base::Result<std::int64_t> ListWalk::run(sqlite::Statement& stmt, const Visit& visit) {
  base::Result<std::int64_t> result = 0;
  auto row = stmt.step();
  for (; row && *row; row = stmt.step()) {
    if (auto visited = visit(stmt); !visited) {
      result = std::unexpected(visited.error());
      break;
    }
    ++*result;
  }
  if (!row) result = std::unexpected(row.error());
  closeRows(stmt);
  return result;
}

base::Result<std::int64_t> ListWalk::sameTimeCount(const EntryKey& from) {
  auto count = prepared(same_time_count_,
                        "SELECT COUNT(*) FROM measurements WHERE timestamp = ? AND id >= ?" + filter_.andAlso());
  if (!count) return std::unexpected(count.error());
  (*count)->bind(0, from.timestamp);
  (*count)->bind(1, from.id);
  filter_.bind(**count, 2);
  base::Result<std::int64_t> result = 0;
  if (auto counted = (*count)->step(); !counted) {
    result = std::unexpected(counted.error());
  } else if (*counted) {
    result = (*count)->column_int64(0);
  }
  closeRows(**count);
  return result;
}

}  // namespace tankwright::storage
