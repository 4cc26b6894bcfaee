/*
 * Reads back measurements and what was recorded about them: the linked cylinder, the signature and
 * the trail of corrections. The lowercase helpers run their queries without locking, so their
 * caller must already hold mu; GetSignature and the two List methods take the lock themselves. An
 * absent row comes back as an empty optional and a failed query as an error, which keeps the two
 * apart for the caller. Both revision lists go through one helper that folds joined rows into
 * revisions.
 */
#include <string>

#include <fmt/format.h>

#include "storage/each_row.hpp"
#include "storage/revision_values.hpp"
#include "storage/row_reader.hpp"
#include "storage/saver.hpp"

namespace tankwright::storage {

// Shared by ListRevisions and Writes::entry, which run under a lock taken further up. No matching
// row is a success with an empty optional.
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

// The link keeps the cylinder as it was at the fill: the register is not read.
base::Result<std::optional<CylinderLink>> Saver::readLink(std::string_view measurementId) {
  auto rows = db.prepare_kept(
      "SELECT cylinder_id, serial, owner, working_pressure, findings FROM fill_cylinders WHERE measurement_id = ?");
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, measurementId);
  // Stays empty for a fill without a cylinder. Each row would replace the one before, but
  // linkCylinder keeps a single row per measurement.
  std::optional<CylinderLink> link;
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    link = CylinderLink{.CylinderId = row.column_int64(0),
                        .Serial = std::string(row.column_text(1)),
                        .Owner = std::string(row.column_text(2)),
                        .WorkingPressure = static_cast<std::int32_t>(row.column_int64(3)),
                        .Findings = cylinders::decodeFindings(row.column_text(4))};
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return link;
}

// The flags save queries the caller has no use for. A part that was not asked for keeps its
// default, so an empty Signature means unsigned only when signature was true.
base::Result<FillExtras> Saver::readExtras(std::string_view id, bool cylinder, bool signature) {
  FillExtras extras;
  if (cylinder) {
    auto link = readLink(id);
    if (!link) return std::unexpected(link.error());
    extras.Cylinder = std::move(*link);
  }
  if (signature) {
    // The one-row subquery on the left of the join yields a row even for an unsigned entry, so the
    // number of corrections arrives either way. The id is bound once because ?1 names the same
    // parameter throughout. ChangedAfter compares revision ids, not times: a signature stored with
    // last_revision 4 is marked once the entry has a revision 6.
    auto rows = db.prepare_kept(
        "SELECT (SELECT COUNT(*) FROM revisions WHERE measurement_id = ?1), s.name, s.signed_at, "
        "EXISTS (SELECT 1 FROM revisions r WHERE r.measurement_id = ?1 AND r.id > s.last_revision), s.certification "
        "FROM (SELECT 1) LEFT JOIN signatures s ON s.measurement_id = ?1");
    if (!rows) return std::unexpected(rows.error());
    rows->bind(0, id);
    auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
      extras.Corrections = row.column_int64(0);
      // The name is NULL when the left join found no signature; an empty name that was stored
      // still counts as signed.
      if (row.column_type(1) != sqlite::ColumnType::null) {
        extras.Signature = SignatureMark{.Name = std::string(row.column_text(1)),
                                         .SignedAt = row.column_int64(2),
                                         .ChangedAfter = row.column_int64(3) != 0,
                                         .Certification = std::string(row.column_text(4))};
      }
      return {};
    });
    if (!read) return std::unexpected(read.error());
  }
  return extras;
}

// The drawing is joined with an inner join, so a signature is found only together with its row in
// signature_drawings, which Writes::sign inserts along with it.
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
    record::Fill confirmed;
    confirmed.Timestamp = row.column_int64(4);
    // The column comes back as a double; it is narrowed and rounded again, so that it has the form
    // record::round gives.
    confirmed.Oxygen = record::round(static_cast<float>(row.column_double(5)));
    confirmed.Helium = record::round(static_cast<float>(row.column_double(6)));
    confirmed.Mod = static_cast<std::int32_t>(row.column_int64(7));
    confirmed.TankPressure = static_cast<std::int32_t>(row.column_int64(8));
    found = Signature{.Name = std::string(row.column_text(0)),
                      .Certification = std::string(row.column_text(1)),
                      .SignedAt = row.column_int64(2),
                      .Path = std::string(row.column_text(3)),
                      .Confirmed = std::move(confirmed),
                      .Cylinder = std::string(row.column_text(9))};
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return found;
}

// The revisions of one entry or one cylinder: the same shape in two pairs of
// tables.
base::Result<std::vector<Revision>> Saver::readRevisions(std::string_view revisions, std::string_view changesTable,
                                                         std::string_view owner, std::int64_t ownerId) {
  // Table and column names cannot be bound as parameters, so they are formatted into the text;
  // callers pass fixed names, never input. The order by revision and position is what the grouping
  // below depends on. A revision without changes would drop out of the inner join.
  auto rows = db.prepare_kept(fmt::format(
      "SELECT r.id, r.time, r.address, c.field, c.old_value, c.new_value FROM {} r "
      "JOIN {} c ON c.revision_id = r.id WHERE r.{} = ? ORDER BY r.id, c.position",
      revisions, changesTable, owner));
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, ownerId);
  std::vector<Revision> found;
  // Stands for no revision yet, so that the first row opens one.
  std::int64_t current = -1;
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    // A new id starts a new revision: rows with the ids 3, 3, 5 give two revisions, the first with
    // two changes.
    if (row.column_int64(0) != current) {
      current = row.column_int64(0);
      found.push_back({.Time = row.column_int64(1), .Address = std::string(row.column_text(2)), .Changes = {}});
    }
    const std::string field(row.column_text(3));
    found.back().Changes.push_back(
        {.Field = field, .From = readFieldValue(row, 4, field), .To = readFieldValue(row, 5, field)});
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return found;
}

base::Result<std::optional<std::vector<Revision>>> Saver::ListRevisions(const std::string& id) {
  std::lock_guard lock(mu);
  auto entry = readMeasurementRow(id);
  if (!entry) return std::unexpected(entry.error());
  // An unknown measurement gives no list, while a known one that was never corrected gives an
  // empty list.
  if (!*entry) return std::nullopt;
  // The id is converted to a number only after a row was found for it.
  auto revisions = readRevisions("revisions", "revision_changes", "measurement_id", std::stoll(*(*entry)->Id));
  if (!revisions) return std::unexpected(revisions.error());
  return std::move(*revisions);
}

// Works like ListRevisions on the cylinders' pair of tables, again looking up the owner first to
// tell unknown from unchanged.
base::Result<std::optional<std::vector<Revision>>> Saver::ListCylinderRevisions(std::int64_t id) {
  std::lock_guard lock(mu);
  auto cylinder = findCylinder(id);
  if (!cylinder) return std::unexpected(cylinder.error());
  if (!*cylinder) return std::nullopt;
  auto revisions = readRevisions("cylinder_revisions", "cylinder_revision_changes", "cylinder_id", id);
  if (!revisions) return std::unexpected(revisions.error());
  return std::move(*revisions);
}

}  // namespace tankwright::storage
