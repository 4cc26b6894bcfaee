#include <string>

#include "storage/each_row.hpp"
#include "storage/row_reader.hpp"
#include "storage/saver.hpp"

namespace tankwright::storage {

namespace {

void bindValue(sqlite::Statement& s, int index, const FieldValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    s.bind(index, *number);
  } else {
    s.bind(index, std::get<std::string>(value));
  }
}

FieldValue readValue(const sqlite::Statement& row, int index) {
  if (row.column_type(index) == sqlite::ColumnType::integer) return row.column_int64(index);
  return std::string(row.column_text(index));
}

// What a correction changes, in the API's names; the cylinder only when a
// link is given.
std::vector<FieldChange> changes(const Measurement& before, const Measurement& after,
                                 const std::optional<CylinderLink>& linkBefore,
                                 const std::optional<CylinderLink>& linkAfter) {
  std::vector<FieldChange> found;
  const auto number = [&](const char* field, std::int64_t from, std::int64_t to) {
    if (from != to) found.push_back({field, from, to});
  };
  const auto text = [&](const char* field, const std::string& from, const std::string& to) {
    if (from != to) found.push_back({field, from, to});
  };
  number("tankPressure", before.TankPressure, after.TankPressure);
  number("mod", before.Mod, after.Mod);
  text("blender", before.Blender, after.Blender);
  text("customer", before.Customer, after.Customer);
  if (linkAfter) {
    text("cylinderId", linkBefore ? std::to_string(linkBefore->CylinderId) : std::string(),
         std::to_string(linkAfter->CylinderId));
  }
  return found;
}

}  // namespace

base::Result<std::optional<Measurement>> Saver::readMeasurementRow(std::string_view id) {
  auto rows = db.prepare_kept(std::string("SELECT ") + std::string(measurement_columns) + " FROM measurements WHERE id = ?");
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, id);
  std::optional<Measurement> found;
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    if (found) return {};  // further rows are not looked at
    auto measurement = readMeasurement(row);
    if (!measurement) return std::unexpected(measurement.error());
    found = std::move(*measurement);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return found;
}

base::Result<std::optional<CylinderLink>> Saver::readLink(std::string_view measurementId) {
  auto rows = db.prepare_kept(
      "SELECT f.cylinder_id, c.serial, f.findings FROM fill_cylinders f JOIN cylinders c ON c.id = f.cylinder_id "
      "WHERE f.measurement_id = ?");
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, measurementId);
  std::optional<CylinderLink> link;
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    link = CylinderLink{.CylinderId = row.column_int64(0),
                        .Serial = std::string(row.column_text(1)),
                        .Findings = cylinders::decodeFindings(row.column_text(2))};
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return link;
}

base::Result<std::vector<FillExtras>> Saver::ListFillExtras(const std::vector<std::string>& ids, bool cylinder,
                                                            bool signature) {
  std::lock_guard lock(mu);
  std::vector<FillExtras> all;
  all.reserve(ids.size());
  for (const auto& id : ids) {
    FillExtras extras;
    if (cylinder) {
      auto link = readLink(id);
      if (!link) return std::unexpected(link.error());
      extras.Cylinder = std::move(*link);
    }
    if (signature) {
      auto rows = db.prepare_kept(
          "SELECT (SELECT COUNT(*) FROM revisions WHERE measurement_id = ?1), s.name, s.signed_at, "
          "EXISTS (SELECT 1 FROM revisions r WHERE r.measurement_id = ?1 AND r.id > s.last_revision) "
          "FROM (SELECT 1) LEFT JOIN signatures s ON s.measurement_id = ?1");
      if (!rows) return std::unexpected(rows.error());
      rows->bind(0, id);
      auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
        extras.Corrections = row.column_int64(0);
        if (row.column_type(1) != sqlite::ColumnType::null) {
          extras.Signature = SignatureMark{.Name = std::string(row.column_text(1)),
                                           .SignedAt = row.column_int64(2),
                                           .ChangedAfter = row.column_int64(3) != 0};
        }
        return {};
      });
      if (!read) return std::unexpected(read.error());
    }
    all.push_back(std::move(extras));
  }
  return all;
}

base::Result<> Saver::CorrectFill(const Measurement& corrected, const std::optional<CylinderLink>& cylinder,
                                  const std::string& address, std::int64_t now) {
  std::lock_guard lock(mu);
  forgetPages();
  auto transaction = sqlite::Transaction::begin(db);
  if (!transaction) return std::unexpected(transaction.error());
  const std::string& id = *corrected.Id;
  auto before = readMeasurementRow(id);
  if (!before) return std::unexpected(before.error());
  if (!*before) return base::fail("measurement not found");
  auto linkBefore = readLink(id);
  if (!linkBefore) return std::unexpected(linkBefore.error());

  if (auto updated = UpdateMeasurement(corrected); !updated) return updated;
  if (cylinder) {
    if (auto linked = linkCylinder(id, *cylinder); !linked) return linked;
  }
  const auto changed = changes(**before, corrected, *linkBefore, cylinder);
  if (!changed.empty()) {
    auto revision = db.prepare_kept("INSERT INTO revisions (measurement_id, time, address) VALUES (?, ?, ?)");
    if (!revision) return std::unexpected(revision.error());
    revision->bind(0, id);
    revision->bind(1, now);
    revision->bind(2, address);
    if (auto done = revision->step(); !done) return std::unexpected(done.error());
    const std::int64_t revisionId = db.last_insert_rowid();
    std::int64_t position = 0;
    for (const auto& change : changed) {
      auto insert = db.prepare_kept(
          "INSERT INTO revision_changes (revision_id, position, field, old_value, new_value) VALUES (?, ?, ?, ?, ?)");
      if (!insert) return std::unexpected(insert.error());
      insert->bind(0, revisionId);
      insert->bind(1, position++);
      insert->bind(2, change.Field);
      bindValue(*insert, 3, change.From);
      bindValue(*insert, 4, change.To);
      if (auto done = insert->step(); !done) return std::unexpected(done.error());
    }
  }
  return transaction->commit();
}

base::Result<SignOutcome> Saver::SignFill(const std::string& id, const Signature& signature) {
  std::lock_guard lock(mu);
  forgetPages();
  auto transaction = sqlite::Transaction::begin(db);
  if (!transaction) return std::unexpected(transaction.error());
  auto entry = readMeasurementRow(id);
  if (!entry) return std::unexpected(entry.error());
  if (!*entry) return SignOutcome::not_found;
  auto link = readLink(id);
  if (!link) return std::unexpected(link.error());

  auto last = db.prepare_kept(
      "SELECT COALESCE((SELECT MAX(id) FROM revisions WHERE measurement_id = ?1), 0), "
      "EXISTS (SELECT 1 FROM signatures WHERE measurement_id = ?1)");
  if (!last) return std::unexpected(last.error());
  last->bind(0, id);
  std::int64_t lastRevision = 0;
  bool signed_ = false;
  auto read = eachRow(*last, [&](const sqlite::Statement& row) -> base::Result<> {
    lastRevision = row.column_int64(0);
    signed_ = row.column_int64(1) != 0;
    return {};
  });
  if (!read) return std::unexpected(read.error());
  if (signed_) return SignOutcome::already_signed;

  const Measurement& m = **entry;
  auto insert = db.prepare_kept(
      "INSERT INTO signatures (measurement_id, name, certification, signed_at, timestamp, oxygen, helium, mod, "
      "tank_pressure, cylinder, last_revision) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert) return std::unexpected(insert.error());
  insert->bind(0, id);
  insert->bind(1, signature.Name);
  insert->bind(2, signature.Certification);
  insert->bind(3, signature.SignedAt);
  insert->bind(4, m.Timestamp);
  insert->bind(5, static_cast<double>(m.Oxygen));
  insert->bind(6, static_cast<double>(m.Helium));
  insert->bind(7, std::int64_t{m.Mod});
  insert->bind(8, std::int64_t{m.TankPressure});
  insert->bind(9, *link ? (*link)->Serial : std::string());
  insert->bind(10, lastRevision);
  if (auto done = insert->step(); !done) return std::unexpected(done.error());
  auto drawing = db.prepare_kept("INSERT INTO signature_drawings (measurement_id, path) VALUES (?, ?)");
  if (!drawing) return std::unexpected(drawing.error());
  drawing->bind(0, id);
  drawing->bind(1, signature.Path);
  if (auto done = drawing->step(); !done) return std::unexpected(done.error());
  if (auto done = transaction->commit(); !done) return std::unexpected(done.error());
  return SignOutcome::stored;
}

base::Result<std::optional<Signature>> Saver::GetSignature(const std::string& id) {
  std::lock_guard lock(mu);
  auto rows = db.prepare_kept(
      "SELECT s.name, s.certification, s.signed_at, d.path, s.timestamp, s.oxygen, s.helium, s.mod, s.tank_pressure, "
      "s.cylinder FROM signatures s JOIN signature_drawings d ON d.measurement_id = s.measurement_id "
      "WHERE s.measurement_id = ?");
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, id);
  std::optional<Signature> found;
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    found = Signature{.Name = std::string(row.column_text(0)),
                      .Certification = std::string(row.column_text(1)),
                      .SignedAt = row.column_int64(2),
                      .Path = std::string(row.column_text(3)),
                      .Timestamp = row.column_int64(4),
                      .Oxygen = record::round(static_cast<float>(row.column_double(5))),
                      .Helium = record::round(static_cast<float>(row.column_double(6))),
                      .Mod = static_cast<std::int32_t>(row.column_int64(7)),
                      .TankPressure = static_cast<std::int32_t>(row.column_int64(8)),
                      .Cylinder = std::string(row.column_text(9))};
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return found;
}

base::Result<std::optional<std::vector<Revision>>> Saver::ListRevisions(const std::string& id) {
  std::lock_guard lock(mu);
  auto entry = readMeasurementRow(id);
  if (!entry) return std::unexpected(entry.error());
  if (!*entry) return std::nullopt;
  auto rows = db.prepare_kept(
      "SELECT r.id, r.time, r.address, c.field, c.old_value, c.new_value FROM revisions r "
      "JOIN revision_changes c ON c.revision_id = r.id WHERE r.measurement_id = ? ORDER BY r.id, c.position");
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, id);
  std::vector<Revision> revisions;
  std::int64_t current = -1;
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    if (row.column_int64(0) != current) {
      current = row.column_int64(0);
      revisions.push_back({.Time = row.column_int64(1), .Address = std::string(row.column_text(2)), .Changes = {}});
    }
    revisions.back().Changes.push_back(
        {.Field = std::string(row.column_text(3)), .From = readValue(row, 4), .To = readValue(row, 5)});
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return revisions;
}

}  // namespace tankwright::storage
