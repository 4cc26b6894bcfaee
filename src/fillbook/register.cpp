/*
 * Changes the cylinder register: single cylinders, whole imports and the rules. Register and
 * Change only supply the step that saves; saveCylinder runs it in a transaction, reads the
 * cylinder back judged for today and notifies the live pages. Import looks up each row by its
 * serial key and adds it, changes the stored cylinder or leaves it alone. Checks and writes share
 * one transaction, so a failure on the way undoes all of it.
 */
#include "base/calendar.hpp"
#include "cylinders/serial.hpp"
#include "fillbook/fill_book.hpp"
#include "storage/storage.hpp"

namespace tankwright::fillbook {

namespace {

Refusal failed(const base::Error& error) { return Refusal{500, error.message(), {}}; }

// A serial whose key another cylinder holds is that cylinder's.
Outcome<> serialFree(storage::Writes& writes, const cylinders::Cylinder& cylinder) {
  auto same = writes.cylinderByKey(cylinders::serialKey(cylinder.Serial));
  if (!same) return std::unexpected(failed(same.error()));
  // A cylinder that keeps its serial finds itself here and passes: 7 against 7. A new one has no
  // id, which equals no stored id, so any holder of the key refuses it.
  if (*same && (*same)->Id != cylinder.Id) {
    // Shows the serial as the other cylinder has it, which may be spelled differently from the one
    // typed, since only the keys are equal.
    return std::unexpected(Refusal{409, "a cylinder with this serial number exists: " + (*same)->Serial,
                                     {base::Code::serial_taken, {{"serial", (*same)->Serial}}}});
  }
  return {};
}

// The cylinder as stored, judged for today by the rules read with it.
Outcome<JudgedCylinder> readBack(storage::Writes& writes, std::int64_t id) {
  auto stored = writes.cylinder(id);
  if (!stored) return std::unexpected(failed(stored.error()));
  // The id was saved in this same transaction, so its absence is a failure of the store and not a
  // mistake of the caller.
  if (!*stored) return std::unexpected(Refusal{500, "cylinder vanished while it was saved", {}});
  auto& [cylinder, rules] = **stored;
  // Judged before the cylinder is moved into the result.
  auto found = cylinders::findings(cylinder, rules, base::localDay(now()), std::nullopt, std::nullopt);
  return JudgedCylinder{std::move(cylinder), std::move(found)};
}

// Whether an import row would change the stored cylinder: every field the
// file carries (retired is not one of them) but the serial, which stays as
// registered.
cylinders::Cylinder merged(const cylinders::Cylinder& row, const cylinders::Cylinder& stored) {
  cylinders::Cylinder m = row;
  m.Id = stored.Id;
  m.Serial = stored.Serial;
  // Rounded so that Import compares, and then stores, the rounded capacity.
  m.Capacity = record::round(row.Capacity);
  m.Retired = stored.Retired;
  // Taken over from the stored cylinder so that the time stamps cannot make an otherwise equal row
  // look changed.
  m.Created = stored.Created;
  m.Changed = stored.Changed;
  return m;
}

}  // namespace

Outcome<JudgedCylinder> FillBook::Register(cylinders::Cylinder cylinder) const {
  return saveCylinder([&](storage::Writes& writes) -> Outcome<std::int64_t> {
    // Checked in the transaction that also adds the cylinder, so the answer still holds when the
    // row is written.
    if (auto free = serialFree(writes, cylinder); !free) return std::unexpected(free.error());
    auto added = writes.addCylinder(cylinder, now());
    if (!added) return std::unexpected(failed(added.error()));
    return *added;
  });
}

Outcome<JudgedCylinder> FillBook::Change(cylinders::Cylinder cylinder, const Actor& actor) const {
  return saveCylinder([&](storage::Writes& writes) -> Outcome<std::int64_t> {
    // cylinder.Id must be set, as it is dereferenced unchecked. Looking it up before the serial
    // gives an unknown id its 404, even if the serial is taken too.
    auto existing = writes.cylinder(*cylinder.Id);
    if (!existing) return std::unexpected(failed(existing.error()));
    if (!*existing) return std::unexpected(Refusal{404, "cylinder not found", {base::Code::cylinder_not_found, {}}});
    if (auto free = serialFree(writes, cylinder); !free) return std::unexpected(free.error());
    auto changed = writes.changeCylinder(cylinder, {.Time = now(), .Address = actor.address});
    if (!changed) return std::unexpected(failed(changed.error()));
    return *cylinder.Id;
  });
}

Outcome<JudgedCylinder> FillBook::saveCylinder(
    const std::function<Outcome<std::int64_t>(storage::Writes&)>& save) const {
  JudgedCylinder stored;
  auto written = write([&](storage::Writes& writes) -> Outcome<storage::Ending> {
    auto id = save(writes);
    if (!id) return std::unexpected(id.error());
    // Read back before the commit: if this fails, the save is undone as well.
    auto read = readBack(writes, *id);
    if (!read) return std::unexpected(read.error());
    stored = std::move(*read);
    return storage::Ending::commit;
  });
  if (!written) return std::unexpected(written.error());
  storage->NotifyMeasurementUpdate();
  return stored;
}

Outcome<storage::ImportCounts> FillBook::Import(const std::vector<cylinders::Cylinder>& rows, bool dryRun,
                                                const Actor& actor) const {
  storage::ImportCounts counted;
  // One stamp for the whole import, so its rows carry the same time and address.
  const storage::Stamp stamp{.Time = now(), .Address = actor.address};
  auto written = write([&](storage::Writes& writes) -> Outcome<storage::Ending> {
    for (const auto& row : rows) {
      // Looked up row by row, not in advance, so that a serial that appears twice in the file is
      // added once and the second row is compared with what the first one stored.
      auto stored = writes.cylinderByKey(cylinders::serialKey(row.Serial));
      if (!stored) return std::unexpected(failed(stored.error()));
      if (!*stored) {
        ++counted.added;
        if (auto added = writes.addCylinder(row, stamp.Time); !added) return std::unexpected(failed(added.error()));
        continue;
      }
      const auto after = merged(row, **stored);
      // Equal rows are only counted; nothing is written for them.
      if (after == **stored) {
        ++counted.unchanged;
        continue;
      }
      ++counted.updated;
      // A failure at any row undoes the rows before it, and the counts are not returned.
      if (auto changed = writes.changeCylinder(after, stamp); !changed) {
        return std::unexpected(failed(changed.error()));
      }
    }
    // A dry run goes through the very same writes and takes them back.
    return dryRun ? storage::Ending::roll_back : storage::Ending::commit;
  });
  if (!written) return std::unexpected(written.error());
  if (!dryRun && counted.updated > 0) storage->NotifyMeasurementUpdate();
  return counted;
}

Outcome<cylinders::Rules> FillBook::SetRules(const cylinders::Rules& rules) const {
  auto written = write([&](storage::Writes& writes) -> Outcome<storage::Ending> {
    if (auto set = writes.setRules(rules); !set) return std::unexpected(failed(set.error()));
    return storage::Ending::commit;
  });
  if (!written) return std::unexpected(written.error());
  // Returns the rules as passed in; unlike saveCylinder, nothing is read back.
  return rules;
}

}  // namespace tankwright::fillbook
