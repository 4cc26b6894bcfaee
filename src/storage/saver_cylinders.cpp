#include <algorithm>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "base/calendar.hpp"
#include "storage/row_reader.hpp"
#include "storage/each_row.hpp"
#include "storage/saver.hpp"

namespace tankwright::storage {

namespace {

constexpr std::string_view cylinder_columns =
    "id, serial, owner, capacity, working_pressure, material, hydro_due, inspection_due, oxygen_clean_since, notes, "
    "retired, created, changed";

const std::string select_cylinders = fmt::format("SELECT {} FROM cylinders ", cylinder_columns);

base::Error unreadable(std::string_view column, std::string_view text) {
  return base::Error(fmt::format("cylinder column {} holds \"{}\"", column, text));
}

// The same columns of the cylinder "c" in a join.
const std::string cylinder_columns_joined = [] {
  std::string columns(cylinder_columns);
  for (std::size_t at = columns.find(", "); at != std::string::npos; at = columns.find(", ", at + 4)) {
    columns.replace(at, 2, ", c.");
  }
  return columns;
}();

// The rules from column first on; the defaults where the row is missing.
cylinders::Rules readRulesAt(const sqlite::Statement& row, int first) {
  cylinders::Rules rules;
  if (row.column_type(first) == sqlite::ColumnType::null) return rules;
  rules.HydroMonths = static_cast<std::int32_t>(row.column_int64(first));
  rules.InspectionMonths = static_cast<std::int32_t>(row.column_int64(first + 1));
  rules.OxygenCleanMonths = static_cast<std::int32_t>(row.column_int64(first + 2));
  rules.OxygenThreshold = record::round(static_cast<float>(row.column_double(first + 3)));
  rules.DueSoonDays = static_cast<std::int32_t>(row.column_int64(first + 4));
  return rules;
}

base::Result<cylinders::Cylinder> readCylinder(const sqlite::Statement& row) {
  for (int i = 0; i < 13; ++i) {
    if (row.column_type(i) == sqlite::ColumnType::null) return std::unexpected(unreadable(row.column_name(i), "NULL"));
  }
  cylinders::Cylinder c;
  c.Id = row.column_int64(0);
  c.Serial = row.column_text(1);
  c.Owner = row.column_text(2);
  c.Capacity = record::round(static_cast<float>(row.column_double(3)));
  c.WorkingPressure = static_cast<std::int32_t>(row.column_int64(4));
  c.Material = row.column_text(5);
  const auto hydro = base::parseMonth(row.column_text(6));
  if (!hydro) return std::unexpected(unreadable("hydro_due", row.column_text(6)));
  c.HydroDue = *hydro;
  const auto inspection = base::parseMonth(row.column_text(7));
  if (!inspection) return std::unexpected(unreadable("inspection_due", row.column_text(7)));
  c.InspectionDue = *inspection;
  if (const auto since = row.column_text(8); !since.empty()) {
    c.OxygenCleanSince = base::parseDay(since);
    if (!c.OxygenCleanSince) return std::unexpected(unreadable("oxygen_clean_since", since));
  }
  c.Notes = row.column_text(9);
  c.Retired = row.column_int64(10) != 0;
  c.Created = row.column_int64(11);
  c.Changed = row.column_int64(12);
  return c;
}

// Binds the cylinder's fields from serial to retired, from index 0 on.
void bindCylinder(sqlite::Statement& s, const cylinders::Cylinder& c) {
  s.bind(0, c.Serial);
  s.bind(1, c.Owner);
  s.bind(2, static_cast<double>(record::round(c.Capacity)));
  s.bind(3, std::int64_t{c.WorkingPressure});
  s.bind(4, c.Material);
  s.bind(5, base::formatMonth(c.HydroDue));
  s.bind(6, base::formatMonth(c.InspectionDue));
  s.bind(7, c.OxygenCleanSince ? base::formatDay(*c.OxygenCleanSince) : std::string());
  s.bind(8, c.Notes);
  s.bind(9, std::int64_t{c.Retired ? 1 : 0});
}

base::Result<std::int64_t> countRows(sqlite::Statement& count) {
  auto row = count.step();
  if (!row) return std::unexpected(row.error());
  const std::int64_t total = *row ? count.column_int64(0) : 0;
  closeRows(count);
  return total;
}

// Whether an import row would change the stored cylinder: every field the
// file carries (retired is not one of them) but the serial's case, which
// stays as registered.
bool sameAsStored(const cylinders::Cylinder& row, const cylinders::Cylinder& stored) {
  cylinders::Cylinder merged = row;
  merged.Id = stored.Id;
  merged.Serial = stored.Serial;
  merged.Capacity = record::round(row.Capacity);
  merged.Retired = stored.Retired;
  merged.Created = stored.Created;
  merged.Changed = stored.Changed;
  return merged == stored;
}

}  // namespace

void Saver::forgetPages() {
  counts.clear();
  marks.clear();
  cylinderIndex.clear();
}

base::Result<std::string> Saver::SaveFill(const Measurement& measurement,
                                          const std::optional<CylinderLink>& cylinder) {
  std::lock_guard lock(mu);
  forgetPages();
  auto transaction = sqlite::Transaction::begin(db);
  if (!transaction) return std::unexpected(transaction.error());
  auto saved = measurement.Id ? UpdateMeasurement(measurement) : CreateMeasurement(measurement);
  if (!saved) return std::unexpected(saved.error());
  const std::string id = measurement.Id ? *measurement.Id : std::to_string(db.last_insert_rowid());
  if (cylinder) {
    if (auto linked = linkCylinder(id, *cylinder); !linked) return std::unexpected(linked.error());
  }
  if (auto done = transaction->commit(); !done) return std::unexpected(done.error());
  return id;
}

base::Result<> Saver::linkCylinder(std::string_view measurementId, const CylinderLink& link) {
  auto insert = db.prepare_kept(
      "INSERT INTO fill_cylinders (measurement_id, cylinder_id, findings) VALUES (?, ?, ?) "
      "ON CONFLICT (measurement_id) DO UPDATE SET cylinder_id = excluded.cylinder_id, findings = excluded.findings");
  if (!insert) return std::unexpected(insert.error());
  insert->bind(0, measurementId);
  insert->bind(1, link.CylinderId);
  insert->bind(2, cylinders::encodeFindings(link.Findings));
  if (auto done = insert->step(); !done) return std::unexpected(done.error());
  return {};
}

base::Result<MeasurementPage> Saver::ListCylinderFills(std::int64_t cylinderId, std::int64_t limit,
                                                       std::int64_t offset) {
  std::lock_guard lock(mu);
  MeasurementPage page;
  auto count = db.prepare_kept("SELECT COUNT(*) FROM fill_cylinders WHERE cylinder_id = ?");
  if (!count) return std::unexpected(count.error());
  count->bind(0, cylinderId);
  auto total = countRows(*count);
  if (!total) return std::unexpected(total.error());
  page.total = *total;

  auto rows = db.prepare_kept(fmt::format(
      "SELECT {} FROM measurements WHERE id IN (SELECT measurement_id FROM fill_cylinders WHERE cylinder_id = ?) "
      "ORDER BY timestamp DESC, id DESC LIMIT ? OFFSET ?",
      measurement_columns));
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, cylinderId);
  rows->bind(1, limit);
  rows->bind(2, offset);
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    auto measurement = readMeasurement(row);
    if (!measurement) return std::unexpected(measurement.error());
    page.items.push_back(std::move(*measurement));
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return page;
}

// One read snapshot for the whole page: the index, the rows and the rules
// hold for the same state of the file, and the page takes SQLite's file
// locks once.
base::Result<CylinderPage> Saver::ListCylinders(std::int64_t limit, std::int64_t offset, const std::string& search) {
  std::lock_guard lock(mu);
  auto snapshot = db.prepare_kept("SELECT 1 FROM sqlite_master");
  if (!snapshot) return std::unexpected(snapshot.error());
  auto held = snapshot->step();
  auto result = held ? listCylindersInSnapshot(limit, offset, search)
                     : base::Result<CylinderPage>(std::unexpected(held.error()));
  closeRows(*snapshot);
  return result;
}

base::Result<CylinderPage> Saver::listCylindersInSnapshot(std::int64_t limit, std::int64_t offset,
                                                          const std::string& search) {
  const auto version = db.data_version();
  if (!cylinderIndex.holds(version)) {
    cylinderIndex.reset(version);
    auto rows = db.prepare("SELECT id, serial, owner FROM cylinders ORDER BY serial");
    if (!rows) return std::unexpected(rows.error());
    auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
      cylinderIndex.add(row.column_int64(0), row.column_text(1), row.column_text(2));
      return {};
    });
    if (!read) {
      cylinderIndex.clear();
      return std::unexpected(read.error());
    }
    // The whole table went through the page cache once; the index is what
    // is kept of it.
    db.release_memory();
  }
  const auto found = cylinderIndex.find(search, limit, offset);
  CylinderPage page;
  page.total = found.total;
  // The page's rows in one statement, put in the index's order.
  std::string ids = "[";
  for (const auto id : found.ids) fmt::format_to(std::back_inserter(ids), "{}{}", ids.size() > 1 ? "," : "", id);
  ids += ']';
  auto rows = db.prepare_kept(select_cylinders + "WHERE id IN (SELECT value FROM json_each(?))");
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, ids);
  std::vector<std::optional<cylinders::Cylinder>> placed(found.ids.size());
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    auto cylinder = readCylinder(row);
    if (!cylinder) return std::unexpected(cylinder.error());
    const auto at = std::ranges::find(found.ids, *cylinder->Id) - found.ids.begin();
    placed[static_cast<std::size_t>(at)] = std::move(*cylinder);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  for (auto& cylinder : placed) {
    if (cylinder) page.items.push_back(std::move(*cylinder));
  }
  auto rules = readRules();
  if (!rules) return std::unexpected(rules.error());
  page.rules = *rules;
  return page;
}

base::Result<std::optional<cylinders::Cylinder>> Saver::findCylinder(std::string_view column, std::int64_t id,
                                                                     std::string_view serial) {
  auto rows = db.prepare_kept(select_cylinders + "WHERE " + std::string(column) + " = ?");
  if (!rows) return std::unexpected(rows.error());
  if (column == "id") {
    rows->bind(0, id);
  } else {
    rows->bind(0, serial);
  }
  std::optional<cylinders::Cylinder> found;
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    auto cylinder = readCylinder(row);
    if (!cylinder) return std::unexpected(cylinder.error());
    found = std::move(*cylinder);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return found;
}

base::Result<std::optional<JudgedCylinder>> Saver::GetCylinder(std::int64_t id) {
  std::lock_guard lock(mu);
  // One statement, one read of the file: a fill's check is on the path of
  // every save.
  auto rows = db.prepare_kept(fmt::format(
      "SELECT c.{}, r.hydro_months, r.inspection_months, r.oxygen_clean_months, r.oxygen_threshold, r.due_soon_days "
      "FROM cylinders c LEFT JOIN cylinder_rules r ON r.id = 1 WHERE c.id = ?",
      cylinder_columns_joined));
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, id);
  std::optional<JudgedCylinder> found;
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    auto cylinder = readCylinder(row);
    if (!cylinder) return std::unexpected(cylinder.error());
    found = JudgedCylinder{.Cylinder = std::move(*cylinder), .Rules = readRulesAt(row, 13)};
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return found;
}

base::Result<> Saver::writeCylinder(const cylinders::Cylinder& c, std::int64_t now) {
  auto write =
      c.Id ? db.prepare_kept(
                 "UPDATE cylinders SET serial = ?, owner = ?, capacity = ?, working_pressure = ?, material = ?, "
                 "hydro_due = ?, inspection_due = ?, oxygen_clean_since = ?, notes = ?, retired = ?, changed = ? "
                 "WHERE id = ?")
           : db.prepare_kept(
                 "INSERT INTO cylinders (serial, owner, capacity, working_pressure, material, hydro_due, "
                 "inspection_due, oxygen_clean_since, notes, retired, changed, created) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!write) return std::unexpected(write.error());
  bindCylinder(*write, c);
  write->bind(10, now);
  // The update's last parameter is the row, the insert's its creation time.
  write->bind(11, c.Id ? *c.Id : now);
  if (auto done = write->step(); !done) return std::unexpected(done.error());
  return {};
}

base::Result<CylinderSaved> Saver::SaveCylinder(const cylinders::Cylinder& cylinder, std::int64_t now) {
  std::lock_guard lock(mu);
  forgetPages();
  if (cylinder.Id) {
    auto existing = findCylinder("id", *cylinder.Id, {});
    if (!existing) return std::unexpected(existing.error());
    if (!*existing) return CylinderSaved{.outcome = CylinderOutcome::not_found, .cylinder = cylinder};
  }
  auto same_serial = findCylinder("serial", 0, cylinder.Serial);
  if (!same_serial) return std::unexpected(same_serial.error());
  if (*same_serial && (*same_serial)->Id != cylinder.Id) {
    return CylinderSaved{.outcome = CylinderOutcome::serial_taken, .cylinder = cylinder};
  }
  if (auto written = writeCylinder(cylinder, now); !written) return std::unexpected(written.error());
  auto stored = findCylinder("id", cylinder.Id ? *cylinder.Id : db.last_insert_rowid(), {});
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return base::fail("cylinder vanished while it was saved");
  return CylinderSaved{.outcome = CylinderOutcome::stored, .cylinder = std::move(**stored)};
}

base::Result<ImportCounts> Saver::ImportCylinders(const std::vector<cylinders::Cylinder>& rows, std::int64_t now,
                                                  bool dryRun) {
  std::lock_guard lock(mu);
  forgetPages();
  auto transaction = sqlite::Transaction::begin(db);
  if (!transaction) return std::unexpected(transaction.error());
  ImportCounts counted;
  for (const auto& row : rows) {
    auto stored = findCylinder("serial", 0, row.Serial);
    if (!stored) return std::unexpected(stored.error());
    cylinders::Cylinder write = row;
    if (!*stored) {
      ++counted.added;
      write.Id.reset();
    } else if (sameAsStored(row, **stored)) {
      ++counted.unchanged;
      continue;
    } else {
      ++counted.updated;
      write.Id = (*stored)->Id;
      write.Serial = (*stored)->Serial;
      write.Retired = (*stored)->Retired;
    }
    if (auto written = writeCylinder(write, now); !written) return std::unexpected(written.error());
  }
  // A dry run goes through the very same writes and takes them back.
  if (dryRun) return counted;
  if (auto done = transaction->commit(); !done) return std::unexpected(done.error());
  return counted;
}

base::Result<cylinders::Rules> Saver::GetCylinderRules() {
  std::lock_guard lock(mu);
  return readRules();
}

base::Result<cylinders::Rules> Saver::readRules() {
  auto rows = db.prepare_kept(
      "SELECT hydro_months, inspection_months, oxygen_clean_months, oxygen_threshold, due_soon_days "
      "FROM cylinder_rules WHERE id = 1");
  if (!rows) return std::unexpected(rows.error());
  cylinders::Rules rules;
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    rules = readRulesAt(row, 0);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return rules;
}

base::Result<> Saver::SaveCylinderRules(const cylinders::Rules& rules) {
  std::lock_guard lock(mu);
  auto write = db.prepare_kept(
      "INSERT INTO cylinder_rules VALUES (1, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
      "hydro_months = excluded.hydro_months, inspection_months = excluded.inspection_months, "
      "oxygen_clean_months = excluded.oxygen_clean_months, oxygen_threshold = excluded.oxygen_threshold, "
      "due_soon_days = excluded.due_soon_days");
  if (!write) return std::unexpected(write.error());
  write->bind(0, std::int64_t{rules.HydroMonths});
  write->bind(1, std::int64_t{rules.InspectionMonths});
  write->bind(2, std::int64_t{rules.OxygenCleanMonths});
  write->bind(3, static_cast<double>(record::round(rules.OxygenThreshold)));
  write->bind(4, std::int64_t{rules.DueSoonDays});
  if (auto done = write->step(); !done) return std::unexpected(done.error());
  return {};
}

}  // namespace tankwright::storage
