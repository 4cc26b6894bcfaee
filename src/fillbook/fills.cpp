/*
 * Writes fill entries: new ones, corrections and signatures. Each operation does its reading,
 * judging and writing inside one call of FillBook::write, so that a refusal on the way leaves
 * nothing half done. Live pages are notified only after write has succeeded. Record and Correct
 * share judgeCylinder, which builds the link between an entry and its cylinder.
 */
#include "base/calendar.hpp"
#include "fillbook/fill_book.hpp"
#include "storage/storage.hpp"

namespace tankwright::fillbook {

namespace {

// The status matters: write passes a 500 on to the database as an error, while other statuses
// become a plain rollback.
Refusal failed(const base::Error& error) { return Refusal{500, error.message(), {}}; }

// The cylinder a fill names, judged for the fill's day, oxygen and pressure,
// as the entry keeps it. A cylinder that cannot take a fill is refused.
Outcome<storage::CylinderLink> judgeCylinder(storage::Writes& writes, std::int64_t id, std::int64_t timestamp,
                                             float oxygen, std::int32_t tankPressure) {
  auto found = writes.cylinder(id);
  if (!found) return std::unexpected(failed(found.error()));
  // 400 and not 404, because the cylinder is a value within the request; Correct keeps 404 for the
  // entry it addresses.
  if (!*found) return std::unexpected(Refusal{400, "cylinder not found", {base::Code::cylinder_not_found, {}}});
  const auto& [cylinder, rules] = **found;
  if (cylinder.Retired) return std::unexpected(Refusal{400, "cylinder is retired", {base::Code::cylinder_retired, {}}});
  // Besides the id, the link carries the serial, owner and working pressure as read in this
  // transaction. The findings are for the local day of timestamp, which for an older entry is not
  // today.
  return storage::CylinderLink{
      .CylinderId = id,
      .Serial = cylinder.Serial,
      .Owner = cylinder.Owner,
      .WorkingPressure = cylinder.WorkingPressure,
      .Findings = cylinders::findings(cylinder, rules, base::localDay(timestamp), record::round(oxygen), tankPressure),
  };
}

}  // namespace

Outcome<std::string> FillBook::Record(const record::Fill& fill, std::optional<std::int64_t> cylinderId) const {
  // Declared outside the lambda so that the new id outlives the transaction; it is returned only
  // if write succeeded.
  std::string id;
  auto written = write([&](storage::Writes& writes) -> Outcome<storage::Ending> {
    std::optional<storage::CylinderLink> link;
    if (cylinderId) {
      auto judged = judgeCylinder(writes, *cylinderId, fill.Timestamp, fill.Oxygen, fill.TankPressure);
      if (!judged) return std::unexpected(judged.error());
      link = std::move(*judged);
    }
    // A new entry always gets a new row, whatever id it carried.
    auto added = writes.addFill(fill, link);
    if (!added) return std::unexpected(failed(added.error()));
    id = std::move(*added);
    return storage::Ending::commit;
  });
  if (!written) return std::unexpected(written.error());
  // Told after the transaction, so that a page reloading at once can find the new entry.
  storage->NotifyMeasurementUpdate();
  return id;
}

Outcome<> FillBook::Correct(std::string_view id, const storage::Correction& correction, std::optional<std::int64_t> cylinderId,
                            const Actor& actor) const {
  auto written = write([&](storage::Writes& writes) -> Outcome<storage::Ending> {
    auto existing = writes.entry(id);
    if (!existing) return std::unexpected(failed(existing.error()));
    // Saving an unknown id would change nothing, yet every live page would be
    // told the log had changed; say so instead.
    if (!*existing) return std::unexpected(Refusal{404, "measurement not found", {base::Code::measurement_not_found, {}}});
    // Stays empty when no cylinder was given or the given one is linked already. An entry linked
    // to cylinder 7 and corrected with 7 gets no new link; with 8, that cylinder is judged.
    std::optional<storage::CylinderLink> link;
    if (cylinderId) {
      auto linked = writes.link(id);
      if (!linked) return std::unexpected(failed(linked.error()));
      // Skipping the judgement for the same cylinder also lets an entry be corrected after its
      // cylinder was retired, which judgeCylinder would refuse.
      if (!*linked || (*linked)->CylinderId != *cylinderId) {
        // Day and oxygen come from the stored entry, the pressure from the correction about to be
        // written.
        auto judged = judgeCylinder(writes, *cylinderId, (*existing)->Timestamp, (*existing)->Oxygen,
                                    correction.TankPressure);
        if (!judged) return std::unexpected(judged.error());
        link = std::move(*judged);
      }
    }
    auto corrected = writes.correctFill(id, correction, link, {.Time = now(), .Address = actor.address});
    if (!corrected) return std::unexpected(failed(corrected.error()));
    return storage::Ending::commit;
  });
  if (!written) return written;
  storage->NotifyMeasurementUpdate();
  return {};
}

Outcome<storage::Signature> FillBook::Sign(std::string_view id, storage::Signature signature) const {
  // Replaces whatever time the caller set. signature is this method's own copy, the one handed to
  // the store and returned.
  signature.SignedAt = now();
  auto written = write([&](storage::Writes& writes) -> Outcome<storage::Ending> {
    auto outcome = writes.sign(id, signature);
    if (!outcome) return std::unexpected(failed(outcome.error()));
    // An unknown or already signed entry is an outcome of sign, not an error, so it has to be
    // turned into a refusal here to end the transaction with a rollback.
    if (*outcome == storage::SignOutcome::not_found) return std::unexpected(Refusal{404, "measurement not found", {base::Code::measurement_not_found, {}}});
    if (*outcome == storage::SignOutcome::already_signed) {
      return std::unexpected(Refusal{409, "measurement is already signed", {base::Code::already_signed, {}}});
    }
    return storage::Ending::commit;
  });
  if (!written) return std::unexpected(written.error());
  storage->NotifyMeasurementUpdate();
  return signature;
}

}  // namespace tankwright::fillbook
