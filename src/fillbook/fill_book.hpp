#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cylinders/cylinder.hpp"
#include "cylinders/findings.hpp"
#include "fillbook/outcome.hpp"
#include "record/fill.hpp"
#include "storage/cylinder_records.hpp"
#include "storage/stores.hpp"
#include "storage/writes.hpp"

namespace tankwright::storage {
class Storage;
}

namespace tankwright::fillbook {

// A cylinder with what is found about it on a day.
struct JudgedCylinder {
  cylinders::Cylinder cylinder;
  std::vector<cylinders::Finding> findings;
};

struct RegisterPage {
  std::vector<JudgedCylinder> items;
  std::int64_t total = 0;
};

// The operations on the record. Each is one transaction: it reads what it
// needs, judges with the pure functions of cylinders, writes the entry, its
// link and its revision together, and then tells the open pages.
class FillBook {
 public:
  explicit FillBook(storage::Storage& storage) : storage(&storage) {}

  // A new entry, filled into the cylinder cylinderId names (none: no cylinder).
  // Stop findings do not refuse the fill (the gas is in the cylinder
  // already): they are kept with it. The new entry's id comes back.
  Outcome<std::string> Record(const record::Fill& fill, std::optional<std::int64_t> cylinderId) const;
  // Corrects the entry id. A cylinder id other than the linked one is judged
  // for the entry's own day and gas and the corrected pressure; none leaves
  // the link as it is.
  Outcome<> Correct(std::string_view id, const storage::Correction& correction, std::optional<std::int64_t> cylinderId,
                    const Actor& actor) const;
  // The diver's signature of entry id (name, certification, drawing); the
  // values confirmed are the entry's own, and the time is now.
  Outcome<storage::Signature> Sign(std::string_view id, storage::Signature signature) const;

  // Adds a cylinder; a serial whose key is registered already is refused.
  Outcome<JudgedCylinder> Register(cylinders::Cylinder cylinder) const;
  // Changes the cylinder cylinder.Id names, with its revision.
  Outcome<JudgedCylinder> Change(cylinders::Cylinder cylinder, const Actor& actor) const;
  // Adds the rows whose serial is new and changes the others, all or none.
  Outcome<storage::ImportCounts> Import(const std::vector<cylinders::Cylinder>& rows, bool dryRun,
                                        const Actor& actor) const;
  Outcome<cylinders::Rules> SetRules(const cylinders::Rules& rules) const;

  // The answer write makes of a page of the register as it stands on the
  // query's day, with each cylinder's findings then (kept by the store while
  // the file has not changed).
  Outcome<std::string> ListRegister(const storage::RegisterQuery& query,
                                    const storage::AnswerWriter<RegisterPage>& write) const;
  Outcome<JudgedCylinder> Cylinder(std::int64_t id, std::chrono::year_month_day day) const;
  // What a fill now of oxygen and tankPressure into cylinder id would find.
  Outcome<std::vector<cylinders::Finding>> Check(std::int64_t id, float oxygen, std::int32_t tankPressure,
                                                 std::chrono::year_month_day day) const;

 private:
  // Saves a cylinder with save (its id comes back) and reads it back judged
  // for today, in one transaction.
  Outcome<JudgedCylinder> saveCylinder(const std::function<Outcome<std::int64_t>(storage::Writes&)>& save) const;
  // Runs change in one transaction; a refusal it sets takes everything back.
  Outcome<> write(const std::function<Outcome<storage::Ending>(storage::Writes&)>& change) const;

  storage::Storage* storage;
};

// The time the record is stamped with.
std::int64_t now();

}  // namespace tankwright::fillbook
