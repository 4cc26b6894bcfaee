#include <algorithm>
#include <optional>
#include <string>

#include "storage/list_query.hpp"
#include "storage/row_reader.hpp"
#include "storage/saver.hpp"

namespace tankwright::storage {

namespace {

const std::string select_measurements = std::string("SELECT ") + std::string(measurement_columns) + " FROM measurements ";

// The WHERE condition of a range over measurements m, as a list filters.
std::string rangeCondition(const MeasurementRange& range) {
  std::string condition = "m.timestamp >= ? AND m.timestamp < ?";
  if (!range.search.empty()) condition += " AND (m.blender LIKE ? OR m.customer LIKE ?)";
  if (!range.serialKey.empty()) {
    // As in the list (list_query.cpp): looked up per entry of the range.
    condition +=
        " AND EXISTS (SELECT 1 FROM fill_cylinders fc WHERE fc.measurement_id = m.id "
        "AND instr(serial_key(fc.serial), ?) > 0)";
  }
  return condition;
}

// Binds rangeCondition's parameters from index next on; returns the next free index.
int bindRange(sqlite::Statement& stmt, const MeasurementRange& range, int next) {
  stmt.bind(next++, range.from);
  stmt.bind(next++, range.to);
  if (!range.search.empty()) {
    const std::string pattern = "%" + range.search + "%";
    stmt.bind(next++, pattern);
    stmt.bind(next++, pattern);
  }
  if (!range.serialKey.empty()) stmt.bind(next++, range.serialKey);
  return next;
}

}  // namespace

base::Result<std::optional<Measurement>> Saver::GetMeasurement(const std::string& id) {
  std::lock_guard lock(mu);
  return readMeasurementRow(id);
}

base::Result<FillPage> Saver::ListMeasurements(const FillQuery& query) {
  std::lock_guard lock(mu);
  return listFills(query);
}

base::Result<std::string> Saver::ListAnswer(const FillQuery& query, const AnswerWriter<FillPage>& write) {
  std::lock_guard lock(mu);
  return inOneSnapshot([&]() -> base::Result<std::string> {
    if (auto answer = kept.fillPages.find(query)) return std::move(*answer);
    auto page = listFills(query);
    if (!page) return std::unexpected(page.error());
    auto body = write(*page);
    kept.fillPages.keep(query, body);
    return body;
  });
}

// SQLite keeps a connection's read snapshot while one of its statements has a
// row pending: the version what is kept follows and the page made from the
// file are then one state of it, read with one transaction. (The text differs
// from the statement that holds a deep page's snapshot, so both stay kept.)
base::Result<std::string> Saver::inOneSnapshot(const std::function<base::Result<std::string>()>& make) {
  auto snapshot = db.prepare_kept("SELECT 1 FROM sqlite_master LIMIT 1");
  if (!snapshot) return std::unexpected(snapshot.error());
  auto held = snapshot->step();
  if (!held) return std::unexpected(held.error());
  kept.follow(db.data_version());
  auto made = make();
  closeRows(*snapshot);
  return made;
}

base::Result<FillPage> Saver::listFills(const FillQuery& query) {
  auto page = query.cylinder ? listCylinderFills(query) : [&]() -> base::Result<FillPage> {
    const ListFilter filter(query);
    if (query.limit > 0 && query.offset >= PageMarks::spacing) return listFromMarks(query.limit, query.offset, filter);
    return listFirstPages(query.limit, query.offset, filter);
  }();
  if (!page || !(query.withCylinder || query.withSignature)) return page;
  for (auto& fill : page->items) {
    auto extras = readExtras(*fill.Entry.Id, query.withCylinder, query.withSignature);
    if (!extras) return std::unexpected(extras.error());
    fill.Extras = std::move(*extras);
  }
  return page;
}

base::Result<FillPage> Saver::listFirstPages(std::int64_t limit, std::int64_t offset, const ListFilter& filter) {
  auto rows = db.prepare_kept(select_measurements + filter.where() + " ORDER BY timestamp DESC LIMIT ? OFFSET ?");
  if (!rows) return std::unexpected(rows.error());
  const int next = filter.bind(*rows, 0);
  rows->bind(next, limit);
  rows->bind(next + 1, offset);
  // The page's first step opens the read snapshot; only from then on does
  // the data version show what other connections have committed. While the
  // page has rows the count below runs in that same snapshot.
  auto row = rows->step();

  FillPage page;
  if (auto total = countTotal(filter)) {
    page.total = *total;
  } else {
    // Gives up on the page; its statement is closed as after a normal read.
    if (row) closeRows(*rows);
    return std::unexpected(total.error());
  }

  base::Result<FillPage> result = std::move(page);
  for (; row; row = rows->step()) {
    if (!*row) break;
    auto measurement = readMeasurement(*rows);
    if (!measurement) {
      result = std::unexpected(measurement.error());
      break;
    }
    result->items.push_back({.Entry = std::move(*measurement), .Extras = {}, .SignaturePath = {}});
  }
  if (!row) result = std::unexpected(row.error());
  closeRows(*rows);
  return result;
}

base::Result<std::int64_t> Saver::countTotal(const ListFilter& filter) {
  const auto version = db.data_version();
  if (const auto cached = kept.counts.find(version, filter.key())) return *cached;
  auto count = db.prepare_kept("SELECT COUNT(*) FROM measurements " + filter.where());
  if (!count) return std::unexpected(count.error());
  filter.bind(*count, 0);
  auto counted = count->step();
  if (!counted) return std::unexpected(counted.error());
  const std::int64_t total = *counted ? count->column_int64(0) : 0;
  closeRows(*count);
  kept.counts.store(version, filter.key(), total);
  return total;
}

// SQLite keeps a connection's read snapshot while one of its statements has a
// row pending, so one over the schema holds it for everything a deep page
// reads: the marks hold for the snapshot they were taken in.
base::Result<FillPage> Saver::listFromMarks(std::int64_t limit, std::int64_t offset, const ListFilter& filter) {
  auto snapshot = db.prepare_kept("SELECT 1 FROM sqlite_master");
  if (!snapshot) return std::unexpected(snapshot.error());
  auto held = snapshot->step();
  auto result = held ? listInSnapshot(limit, offset, filter, *held)
                     : base::Result<FillPage>(std::unexpected(held.error()));
  closeRows(*snapshot);
  return result;
}

base::Result<FillPage> Saver::listInSnapshot(std::int64_t limit, std::int64_t offset, const ListFilter& filter,
                                             bool held) {
  FillPage page;
  auto total = countTotal(filter);
  if (!total) return std::unexpected(total.error());
  page.total = *total;

  // A file without a schema holds no snapshot, and the list fails on its own.
  auto* found = held ? kept.marks.find(db.data_version(), filter.key()) : nullptr;
  std::optional<EntryKey> from;
  std::int64_t skip = offset;
  if (found) {
    if (auto taken = takeMarks(*found, offset, filter); !taken) return std::unexpected(taken.error());
    const auto nearest = std::min<std::int64_t>(offset / PageMarks::spacing, std::ssize(found->keys));
    if (nearest > 0) {
      from = found->keys[nearest - 1];
      skip = offset - nearest * PageMarks::spacing;
    }
  }
  ListWalk entries(db, std::string(measurement_columns), filter);
  auto read = entries.read(from, skip, limit, [&](const sqlite::Statement& row) -> base::Result<> {
    auto measurement = readMeasurement(row);
    if (!measurement) return std::unexpected(measurement.error());
    page.items.push_back({.Entry = std::move(*measurement), .Extras = {}, .SignaturePath = {}});
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return page;
}

// Takes the marks a page at offset lacks, each from the one before, so that
// the first deep page reads about what the list's own statement would.
base::Result<> Saver::takeMarks(PageMarks::Marks& found, std::int64_t offset, const ListFilter& filter) {
  const auto wanted = std::min<std::int64_t>(offset / PageMarks::spacing, PageMarks::maxMarks);
  ListWalk keys(db, "timestamp, id", filter);
  while (!found.ended && std::ssize(found.keys) < wanted) {
    std::optional<EntryKey> from;
    if (!found.keys.empty()) from = found.keys.back();
    std::optional<EntryKey> next;
    auto read = keys.read(from, PageMarks::spacing, 1, [&](const sqlite::Statement& row) -> base::Result<> {
      if (row.column_type(0) == sqlite::ColumnType::integer) next = EntryKey{row.column_int64(0), row.column_int64(1)};
      return {};
    });
    if (!read) return std::unexpected(read.error());
    if (next) {
      found.keys.push_back(*next);
    } else {
      found.ended = true;
    }
  }
  return {};
}

base::Result<std::int64_t> Saver::CountMeasurementRange(const MeasurementRange& range) {
  std::lock_guard lock(mu);
  auto count = db.prepare_kept("SELECT COUNT(*) FROM measurements m WHERE " + rangeCondition(range));
  if (!count) return std::unexpected(count.error());
  bindRange(*count, range, 0);
  auto row = count->step();
  if (!row) return std::unexpected(row.error());
  const std::int64_t total = *row ? count->column_int64(0) : 0;
  closeRows(*count);
  return total;
}

base::Result<std::vector<LoggedFill>> Saver::ListMeasurementRange(const MeasurementRange& range, const RangePosition& after,
                                                            std::int64_t limit) {
  std::lock_guard lock(mu);
  // The row value keeps ties on the timestamp in id order; the timestamp
  // index serves the range, SQLite sorts only within equal timestamps.
  std::string sql =
      "SELECT m.id, m.timestamp, m.oxygen, m.helium, m.temperature, m.pressure, m.tank_pressure, m.mod, m.blender, "
      "m.customer, f.cylinder_id, f.serial, f.findings, s.name, s.signed_at, "
      "(SELECT COUNT(*) FROM revisions r WHERE r.measurement_id = m.id), "
      "EXISTS (SELECT 1 FROM revisions r WHERE r.measurement_id = m.id AND r.id > s.last_revision), "
      "s.certification";
  if (range.signaturePaths) sql += ", d.path";
  sql +=
      " FROM measurements m "
      "LEFT JOIN fill_cylinders f ON f.measurement_id = m.id "
      "LEFT JOIN signatures s ON s.measurement_id = m.id ";
  if (range.signaturePaths) sql += "LEFT JOIN signature_drawings d ON d.measurement_id = m.id ";
  sql += "WHERE (m.timestamp, m.id) > (?, ?) AND " + rangeCondition(range) + " ORDER BY m.timestamp, m.id LIMIT ?";
  auto rows = db.prepare_kept(sql);
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, after.timestamp);
  rows->bind(1, after.id);
  const int next = bindRange(*rows, range, 2);
  rows->bind(next, limit);

  base::Result<std::vector<LoggedFill>> result{std::in_place};
  while (true) {
    auto row = rows->step();
    if (!row) {
      result = std::unexpected(row.error());
      break;
    }
    if (!*row) break;
    auto measurement = readMeasurement(*rows);
    if (!measurement) {
      result = std::unexpected(measurement.error());
      break;
    }
    LoggedFill fill{.Entry = std::move(*measurement), .Extras = {}, .SignaturePath = {}};
    if (rows->column_type(10) != sqlite::ColumnType::null) {
      fill.Extras.Cylinder = CylinderLink{.CylinderId = rows->column_int64(10),
                                          .Serial = std::string(rows->column_text(11)),
                                          .Owner = {},
                                          .WorkingPressure = 0,
                                          .Findings = cylinders::decodeFindings(rows->column_text(12))};
    }
    if (rows->column_type(13) != sqlite::ColumnType::null) {
      fill.Extras.Signature = SignatureMark{.Name = std::string(rows->column_text(13)),
                                            .SignedAt = rows->column_int64(14),
                                            .ChangedAfter = rows->column_int64(16) != 0,
                                            .Certification = std::string(rows->column_text(17))};
    }
    fill.Extras.Corrections = rows->column_int64(15);
    if (range.signaturePaths && fill.Extras.Signature) fill.SignaturePath = rows->column_text(18);
    result->push_back(std::move(fill));
  }
  closeRows(*rows);
  // An export reads every page of the log once; left in the connection's
  // cache they would grow it to its 2 MB limit. Dropped after each batch,
  // the cache stays at about one batch's pages.
  db.release_memory();
  return result;
}

}  // namespace tankwright::storage
