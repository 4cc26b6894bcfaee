/*
 * Carries out the changes to fills, signatures, cylinders and rules, and keeps a trail of what was
 * corrected. Saver::Write takes the lock, opens a transaction and hands a Writes to the caller's
 * function, whose methods then work on the same connection. A correction reads the stored state,
 * compares it with the new one, and writes the row and its revision only if something differs. An
 * error, or an ending other than commit, leaves the transaction uncommitted, so that its
 * destructor undoes the steps already taken.
 */
#include <string>

#include "base/calendar.hpp"
#include "cylinders/serial.hpp"
#include "storage/cylinder_rows.hpp"
#include "storage/each_row.hpp"
#include "storage/revision_values.hpp"
#include "storage/saver.hpp"

namespace tankwright::storage {

namespace {

// What a correction changes, in the API's names; the cylinder only when a
// link is given.
std::vector<FieldChange> changes(const Measurement& before, const Correction& after,
                                 const std::optional<CylinderLink>& linkBefore,
                                 const std::optional<CylinderLink>& linkAfter) {
  std::vector<FieldChange> found;
  // Both numbers widen to 64 bits here, so that a FieldValue holds one integer type whatever the
  // width of the field.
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
    // A first link has an empty old value: adding cylinder 12 to a fill without one records a
    // change from "" to "12". The ids are kept as text.
    text("cylinderId", linkBefore ? std::to_string(linkBefore->CylinderId) : std::string(),
         std::to_string(linkAfter->CylinderId));
  }
  return found;
}

// A missing day becomes empty text, so setting or clearing the date shows up as a change like any
// other.
std::string dayText(const std::optional<std::chrono::year_month_day>& day) {
  return day ? base::formatDay(*day) : std::string();
}

// What a change of a cylinder changes, in the API's names.
std::vector<FieldChange> changes(const cylinders::Cylinder& before, const cylinders::Cylinder& after) {
  std::vector<FieldChange> found;
  // Compares the plain values and wraps them only when they differ. Both arguments must have a
  // type that FieldValue can be built from, hence the conversions in the calls below.
  const auto add = [&](const char* field, auto from, auto to) {
    if (from != to) found.push_back({field, FieldValue(from), FieldValue(to)});
  };
  add("serial", before.Serial, after.Serial);
  add("owner", before.Owner, after.Owner);
  // Rounding both sides first keeps a difference that rounding removes from being recorded as a
  // change.
  add("capacity", record::round(before.Capacity), record::round(after.Capacity));
  add("workingPressure", std::int64_t{before.WorkingPressure}, std::int64_t{after.WorkingPressure});
  add("material", before.Material, after.Material);
  add("hydroDue", base::formatMonth(before.HydroDue), base::formatMonth(after.HydroDue));
  add("inspectionDue", base::formatMonth(before.InspectionDue), base::formatMonth(after.InspectionDue));
  add("oxygenCleanSince", dayText(before.OxygenCleanSince), dayText(after.OxygenCleanSince));
  add("notes", before.Notes, after.Notes);
  add("retired", before.Retired, after.Retired);
  return found;
}

}  // namespace

// The lock is held while change runs, so change must work through the Writes it is given; calling
// a Saver method such as GetSettings from inside would lock mu a second time. The result is the
// ending that change chose, or the first error.
base::Result<Ending> Saver::Write(const WriteFunction& change) {
  std::lock_guard lock(mu);
  // Done before the change runs, and so whatever its ending turns out to be.
  kept.forget();
  auto transaction = sqlite::Transaction::begin(db);
  if (!transaction) return std::unexpected(transaction.error());
  // Meant for this call only: its methods count on the lock and the transaction held here.
  Writes writes(*this);
  auto ending = change(writes);
  // An error from change also returns without a commit, so what it had written is rolled back.
  if (!ending) return ending;
  // A roll-back is the transaction's own end when it is not committed.
  if (*ending == Ending::commit) {
    if (auto done = transaction->commit(); !done) return std::unexpected(done.error());
  }
  return ending;
}

// Stores one revision row and then its changes, numbered from 0. Callers run it in the same
// transaction as the update it describes, so neither is kept without the other. They also make
// sure that changed is not empty, since readRevisions would not show a revision without changes.
base::Result<> Saver::writeRevision(std::string_view table, std::string_view owner, std::int64_t ownerId,
                                    const Stamp& stamp, const std::vector<FieldChange>& changed) {
  auto revision =
      db.prepare_kept(fmt::format("INSERT INTO {} ({}, time, address) VALUES (?, ?, ?)", table, owner));
  if (!revision) return std::unexpected(revision.error());
  revision->bind(0, ownerId);
  revision->bind(1, stamp.Time);
  revision->bind(2, stamp.Address);
  if (auto done = revision->step(); !done) return std::unexpected(done.error());
  // Must be read before the loop, whose inserts move the last row id on.
  const std::int64_t revisionId = db.last_insert_rowid();
  std::int64_t position = 0;
  // Only "revisions" selects the measurements' table; any other name is taken to mean the
  // cylinders' one.
  const std::string changesTable = table == "revisions" ? "revision_changes" : "cylinder_revision_changes";
  for (const auto& change : changed) {
    // The statement goes back to the connection at the end of each turn, so the next turn gets it
    // again without a new compile.
    auto insert = db.prepare_kept(fmt::format(
        "INSERT INTO {} (revision_id, position, field, old_value, new_value) VALUES (?, ?, ?, ?, ?)", changesTable));
    if (!insert) return std::unexpected(insert.error());
    insert->bind(0, revisionId);
    // readRevisions sorts by this number, which keeps the changes in the order in which they were
    // compared.
    insert->bind(1, position++);
    insert->bind(2, change.Field);
    bindFieldValue(*insert, 3, change.From);
    bindFieldValue(*insert, 4, change.To);
    if (auto done = insert->step(); !done) return std::unexpected(done.error());
  }
  return {};
}

// These lookups call the Saver's helpers that do not lock, because Write already holds mu. They
// see what the current transaction has written so far.
base::Result<std::optional<Measurement>> Writes::entry(std::string_view id) { return saver->readMeasurementRow(id); }

base::Result<std::optional<CylinderLink>> Writes::link(std::string_view id) { return saver->readLink(id); }

base::Result<std::optional<JudgedCylinder>> Writes::cylinder(std::int64_t id) { return saver->readJudgedCylinder(id); }

// The key must already be in the form cylinders::serialKey gives, as that is what the column
// holds. If several cylinders share a key, the one with the lowest id is returned.
base::Result<std::optional<cylinders::Cylinder>> Writes::cylinderByKey(std::string_view key) {
  auto rows = saver->db.prepare_kept(select_cylinders + "WHERE serial_key = ? ORDER BY id LIMIT 1");
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, key);
  return readOneCylinder(*rows);
}

// Returns the new row's id as text. If linking the cylinder fails, the fill is already inserted,
// and it is the roll-back in Write that removes it.
base::Result<std::string> Writes::addFill(const Measurement& fill, const std::optional<CylinderLink>& cylinder) {
  auto& db = saver->db;
  auto insert = db.prepare_kept(
      "INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, "
      "blender, customer) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert) return std::unexpected(insert.error());
  insert->bind(0, fill.Timestamp);
  // Measured values are rounded as floats and only then widened to the double that SQLite stores.
  insert->bind(1, static_cast<double>(record::round(fill.Oxygen)));
  insert->bind(2, static_cast<double>(record::round(fill.Helium)));
  insert->bind(3, static_cast<double>(record::round(fill.Temperature)));
  insert->bind(4, static_cast<double>(record::round(fill.Pressure)));
  insert->bind(5, std::int64_t{fill.TankPressure});
  insert->bind(6, std::int64_t{fill.Mod});
  insert->bind(7, fill.Blender);
  insert->bind(8, fill.Customer);
  if (auto done = insert->step(); !done) return std::unexpected(done.error());
  // Taken before linkCylinder, whose own insert would change the last row id.
  const std::string id = std::to_string(db.last_insert_rowid());
  if (cylinder) {
    if (auto linked = linkCylinder(id, *cylinder); !linked) return std::unexpected(linked.error());
  }
  return id;
}

// A measurement has at most one link. A second call for the same measurement replaces the whole
// row, so the serial, owner and pressure always belong to the cylinder named beside them.
base::Result<> Writes::linkCylinder(std::string_view measurementId, const CylinderLink& link) {
  auto insert = saver->db.prepare_kept(
      "INSERT INTO fill_cylinders (measurement_id, cylinder_id, findings, serial, owner, working_pressure) "
      "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (measurement_id) DO UPDATE SET cylinder_id = excluded.cylinder_id, "
      "findings = excluded.findings, serial = excluded.serial, owner = excluded.owner, "
      "working_pressure = excluded.working_pressure");
  if (!insert) return std::unexpected(insert.error());
  insert->bind(0, measurementId);
  insert->bind(1, link.CylinderId);
  insert->bind(2, cylinders::encodeFindings(link.Findings));
  insert->bind(3, link.Serial);
  insert->bind(4, link.Owner);
  insert->bind(5, std::int64_t{link.WorkingPressure});
  if (auto done = insert->step(); !done) return std::unexpected(done.error());
  return {};
}

// Returns true when something was corrected and false when the correction equals what is stored;
// in that case neither the entry nor the trail is touched. An unknown id is an error here, unlike
// in sign, which reports it as an outcome.
base::Result<bool> Writes::correctFill(std::string_view id, const Correction& correction,
                                       const std::optional<CylinderLink>& cylinder, const Stamp& stamp) {
  auto before = entry(id);
  if (!before) return std::unexpected(before.error());
  if (!*before) return base::fail("measurement not found");
  auto linkBefore = link(id);
  if (!linkBefore) return std::unexpected(linkBefore.error());
  // The entry's own cylinder again keeps the link as it was stamped.
  const bool relink = cylinder && !(*linkBefore && (*linkBefore)->CylinderId == cylinder->CylinderId);
  const std::optional<CylinderLink> newLink = relink ? cylinder : std::nullopt;
  // Compared before the update below, while the old values are still at hand.
  const auto changed = changes(**before, correction, *linkBefore, newLink);
  if (changed.empty()) return false;

  auto update = saver->db.prepare_kept(
      "UPDATE measurements SET tank_pressure = ?, mod = ?, blender = ?, customer = ? WHERE id = ? ");
  if (!update) return std::unexpected(update.error());
  update->bind(0, std::int64_t{correction.TankPressure});
  update->bind(1, std::int64_t{correction.Mod});
  update->bind(2, correction.Blender);
  update->bind(3, correction.Customer);
  update->bind(4, id);
  if (auto done = update->step(); !done) return std::unexpected(done.error());
  if (newLink) {
    if (auto linked = linkCylinder(id, *newLink); !linked) return std::unexpected(linked.error());
  }
  // The id matched a stored row above before it is converted to a number here.
  if (auto kept = saver->writeRevision("revisions", "measurement_id", std::stoll(std::string(id)), stamp, changed);
      !kept) {
    return std::unexpected(kept.error());
  }
  return true;
}

// Signs an entry once: an unknown entry and an existing signature are outcomes, not errors, and
// neither writes anything. The values stored as signed are read from the entry itself;
// signature.Confirmed is not used.
base::Result<SignOutcome> Writes::sign(std::string_view id, const Signature& signature) {
  auto& db = saver->db;
  auto found = entry(id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return SignOutcome::not_found;
  auto linked = link(id);
  if (!linked) return std::unexpected(linked.error());

  // Asks for both facts in one row. An entry without corrections gives 0 as its last revision,
  // which is below the ids SQLite hands out, so the first later correction marks the signature as
  // changed after.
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

  const Measurement& m = **found;
  auto insert = db.prepare_kept(
      "INSERT INTO signatures (measurement_id, name, certification, signed_at, timestamp, oxygen, helium, mod, "
      "tank_pressure, cylinder, last_revision) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert) return std::unexpected(insert.error());
  insert->bind(0, id);
  insert->bind(1, signature.Name);
  insert->bind(2, signature.Certification);
  insert->bind(3, signature.SignedAt);
  // A copy of the entry as it stands now, which later corrections to the measurement do not alter.
  insert->bind(4, m.Timestamp);
  insert->bind(5, static_cast<double>(m.Oxygen));
  insert->bind(6, static_cast<double>(m.Helium));
  insert->bind(7, std::int64_t{m.Mod});
  insert->bind(8, std::int64_t{m.TankPressure});
  // The serial as stamped on the link, or empty text for a fill without a cylinder.
  insert->bind(9, *linked ? (*linked)->Serial : std::string());
  insert->bind(10, lastRevision);
  if (auto done = insert->step(); !done) return std::unexpected(done.error());
  // GetSignature joins the two tables, so this row has to be stored in the same transaction as the
  // signature.
  auto drawing = db.prepare_kept("INSERT INTO signature_drawings (measurement_id, path) VALUES (?, ?)");
  if (!drawing) return std::unexpected(drawing.error());
  drawing->bind(0, id);
  drawing->bind(1, signature.Path);
  if (auto done = drawing->step(); !done) return std::unexpected(done.error());
  return SignOutcome::stored;
}

// Returns the id of the new cylinder. A new cylinder gets no revision; its trail starts with the
// first change.
base::Result<std::int64_t> Writes::addCylinder(const cylinders::Cylinder& c, std::int64_t now) {
  auto insert = saver->db.prepare_kept(
      "INSERT INTO cylinders (serial, owner, capacity, working_pressure, material, hydro_due, inspection_due, "
      "oxygen_clean_since, notes, retired, changed, created, serial_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert) return std::unexpected(insert.error());
  // Fills the first ten parameters. That is why this insert and the update in changeCylinder begin
  // with the same ten columns in the same order, and why their own values start at index 10.
  bindCylinder(*insert, c);
  // Changed and created start out equal; later changes move only the first.
  insert->bind(10, now);
  insert->bind(11, now);
  insert->bind(12, cylinders::serialKey(c.Serial));
  if (auto done = insert->step(); !done) return std::unexpected(done.error());
  return saver->db.last_insert_rowid();
}

// The cylinder passed in must carry its id, which is read without a check. The result is false,
// with nothing written, when no compared field differs from the stored row.
base::Result<bool> Writes::changeCylinder(const cylinders::Cylinder& after, const Stamp& stamp) {
  auto before = saver->findCylinder(*after.Id);
  if (!before) return std::unexpected(before.error());
  if (!*before) return base::fail("cylinder not found");
  const auto changed = changes(**before, after);
  if (changed.empty()) return false;
  auto update = saver->db.prepare_kept(
      "UPDATE cylinders SET serial = ?, owner = ?, capacity = ?, working_pressure = ?, material = ?, hydro_due = ?, "
      "inspection_due = ?, oxygen_clean_since = ?, notes = ?, retired = ?, changed = ?, serial_key = ? WHERE id = ?");
  if (!update) return std::unexpected(update.error());
  bindCylinder(*update, after);
  update->bind(10, stamp.Time);
  // The key is derived from the serial, so it is written again with it; otherwise cylinderByKey
  // would go on finding the cylinder under its old serial.
  update->bind(11, cylinders::serialKey(after.Serial));
  update->bind(12, *after.Id);
  if (auto done = update->step(); !done) return std::unexpected(done.error());
  if (auto kept = saver->writeRevision("cylinder_revisions", "cylinder_id", *after.Id, stamp, changed); !kept) {
    return std::unexpected(kept.error());
  }
  return true;
}

// The rules live in a single row with the id 1: the first call inserts it and later calls
// overwrite it. The insert names no columns, so its values must follow the column order of the
// table.
base::Result<> Writes::setRules(const cylinders::Rules& rules) {
  auto write = saver->db.prepare_kept(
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
