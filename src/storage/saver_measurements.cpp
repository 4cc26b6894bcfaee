#include <string>

#include "storage/row_reader.hpp"
#include "storage/saver.hpp"

namespace tankwright::storage {

namespace {

const std::string select_measurements = std::string("SELECT ") + std::string(measurement_columns) + " FROM measurements ";

}  // namespace

base::Result<> Saver::Save(const Measurement& measurement) {
  std::lock_guard lock(mu);
  counts.clear();
  return measurement.Id ? UpdateMeasurement(measurement) : CreateMeasurement(measurement);
}

base::Result<> Saver::CreateMeasurement(const Measurement& measurement) {
  auto insert = db.prepare(
      "INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, "
      "blender, customer) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert) return std::unexpected(insert.error());
  insert->bind(0, measurement.Timestamp);
  insert->bind(1, static_cast<double>(round(measurement.Oxygen)));
  insert->bind(2, static_cast<double>(round(measurement.Helium)));
  insert->bind(3, static_cast<double>(round(measurement.Temperature)));
  insert->bind(4, static_cast<double>(round(measurement.Pressure)));
  insert->bind(5, std::int64_t{measurement.TankPressure});
  insert->bind(6, std::int64_t{measurement.Mod});
  insert->bind(7, measurement.Blender);
  insert->bind(8, measurement.Customer);
  if (auto done = insert->step(); !done) return std::unexpected(done.error());
  return {};
}

base::Result<> Saver::UpdateMeasurement(const Measurement& measurement) {
  auto update = db.prepare("UPDATE measurements SET tank_pressure = ?, mod = ?, blender = ?, customer = ? WHERE id = ? ");
  if (!update) return std::unexpected(update.error());
  update->bind(0, std::int64_t{measurement.TankPressure});
  update->bind(1, std::int64_t{measurement.Mod});
  update->bind(2, measurement.Blender);
  update->bind(3, measurement.Customer);
  update->bind(4, *measurement.Id);
  if (auto done = update->step(); !done) return std::unexpected(done.error());
  return {};
}

base::Result<std::optional<Measurement>> Saver::GetMeasurement(const std::string& id) {
  std::lock_guard lock(mu);
  auto rows = db.prepare(select_measurements + "WHERE id = ?");
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, id);
  auto row = rows->step();
  base::Result<std::optional<Measurement>> result = std::nullopt;
  if (!row) {
    result = std::unexpected(row.error());
  } else if (*row) {
    if (auto measurement = readMeasurement(*rows)) {
      result = std::move(*measurement);
    } else {
      result = std::unexpected(measurement.error());
    }
  }
  closeRows(*rows);
  return result;
}

base::Result<MeasurementPage> Saver::ListMeasurements(std::int64_t limit, std::int64_t offset,
                                                      const std::string& search) {
  std::lock_guard lock(mu);
  std::string filter;
  std::string pattern;
  if (!search.empty()) {
    filter = "WHERE blender LIKE ? OR customer LIKE ?";
    pattern = "%" + search + "%";
  }
  const auto bind_filter = [&](sqlite::Statement& stmt) {
    if (search.empty()) return 0;
    stmt.bind(0, pattern);
    stmt.bind(1, pattern);
    return 2;
  };

  auto rows = db.prepare(select_measurements + filter + " ORDER BY timestamp DESC LIMIT ? OFFSET ?");
  if (!rows) return std::unexpected(rows.error());
  const int next = bind_filter(*rows);
  rows->bind(next, limit);
  rows->bind(next + 1, offset);
  // The page's first step opens the read snapshot; only from then on does
  // the data version show what other connections have committed. While the
  // page has rows the count below runs in that same snapshot.
  auto row = rows->step();

  // Gives up on the page; its statement is closed as after a normal read.
  const auto abandon = [&](base::Error error) -> base::Result<MeasurementPage> {
    if (row) closeRows(*rows);
    return std::unexpected(std::move(error));
  };

  MeasurementPage page;
  const auto version = db.data_version();
  if (const auto cached = counts.find(version, search)) {
    page.total = *cached;
  } else {
    auto count = db.prepare("SELECT COUNT(*) FROM measurements " + filter);
    if (!count) return abandon(count.error());
    bind_filter(*count);
    auto counted = count->step();
    if (!counted) return abandon(counted.error());
    page.total = *counted ? count->column_int64(0) : 0;
    closeRows(*count);
    counts.store(version, search, page.total);
  }

  base::Result<MeasurementPage> result = std::move(page);
  for (; row; row = rows->step()) {
    if (!*row) break;
    auto measurement = readMeasurement(*rows);
    if (!measurement) {
      result = std::unexpected(measurement.error());
      break;
    }
    result->items.push_back(std::move(*measurement));
  }
  if (!row) result = std::unexpected(row.error());
  closeRows(*rows);
  return result;
}

base::Result<std::vector<Measurement>> Saver::ListMeasurementRange(const MeasurementRange& range,
                                                                   const RangePosition& after, std::int64_t limit) {
  std::lock_guard lock(mu);
  // The row value keeps ties on the timestamp in id order; the timestamp
  // index serves the range, SQLite sorts only within equal timestamps.
  std::string sql = select_measurements + "WHERE (timestamp, id) > (?, ?) AND timestamp >= ? AND timestamp < ?";
  if (!range.search.empty()) sql += " AND (blender LIKE ? OR customer LIKE ?)";
  sql += " ORDER BY timestamp, id LIMIT ?";
  auto rows = db.prepare(sql);
  if (!rows) return std::unexpected(rows.error());
  int next = 0;
  rows->bind(next++, after.timestamp);
  rows->bind(next++, after.id);
  rows->bind(next++, range.from);
  rows->bind(next++, range.to);
  if (!range.search.empty()) {
    const std::string pattern = "%" + range.search + "%";
    rows->bind(next++, pattern);
    rows->bind(next++, pattern);
  }
  rows->bind(next, limit);

  base::Result<std::vector<Measurement>> result{std::in_place};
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
    result->push_back(std::move(*measurement));
  }
  closeRows(*rows);
  // An export reads every page of the log once; left in the connection's
  // cache they would grow it to its 2 MB limit. Dropped after each batch,
  // the cache stays at about one batch's pages.
  db.release_memory();
  return result;
}

}  // namespace tankwright::storage
