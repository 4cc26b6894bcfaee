/*
 * Reads the cylinder register, its rules and the fills linked to a cylinder out of SQLite. The
 * public methods take mu and hand over to private ones that take no lock, because one thread must
 * not lock a std::mutex twice. A register page is chosen from an index held in memory for one data
 * version of the file: the index gives the ids and the total, then SQLite supplies the full rows
 * and the rules. Finished answers are kept too, so a repeated query can skip both the search and
 * the writing.
 */
#include <algorithm>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "base/calendar.hpp"
#include "storage/cylinder_rows.hpp"
#include "storage/row_reader.hpp"
#include "storage/each_row.hpp"
#include "storage/saver.hpp"

namespace tankwright::storage {


// Needs query.cylinder to be set, which listFills checks before it calls here. Extras stay empty
// in the items; listFills fills them in afterwards when the query asks for them.
base::Result<FillPage> Saver::listCylinderFills(const FillQuery& query) {
  FillPage page;
  auto count = db.prepare_kept("SELECT COUNT(*) FROM fill_cylinders WHERE cylinder_id = ?");
  if (!count) return std::unexpected(count.error());
  count->bind(0, *query.cylinder);
  auto total = countRows(*count);
  if (!total) return std::unexpected(total.error());
  page.total = *total;

  // The id breaks ties between equal timestamps, so that consecutive pages neither repeat nor drop
  // a fill. With limit 20 and offset 40 the page holds the 41st to the 60th newest.
  auto rows = db.prepare_kept(fmt::format(
      "SELECT {} FROM measurements WHERE id IN (SELECT measurement_id FROM fill_cylinders WHERE cylinder_id = ?) "
      "ORDER BY timestamp DESC, id DESC LIMIT ? OFFSET ?",
      measurement_columns));
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, *query.cylinder);
  rows->bind(1, query.limit);
  rows->bind(2, query.offset);
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    auto measurement = readMeasurement(row);
    if (!measurement) return std::unexpected(measurement.error());
    page.items.push_back({.Entry = std::move(*measurement), .Extras = {}, .SignaturePath = {}});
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
  return listCylinders(limit, offset, search);
}

base::Result<std::string> Saver::ListCylinderAnswer(const RegisterQuery& query, const AnswerWriter<CylinderPage>& write) {
  std::lock_guard lock(mu);
  return inOneSnapshot([&]() -> base::Result<std::string> {
    // inOneSnapshot has already matched what is kept to the file's data version, so the lookup
    // must stay inside this function.
    if (auto answer = kept.registerPages.find(query)) return std::move(*answer);
    auto page = listCylinders(query.limit, query.offset, query.search);
    if (!page) return std::unexpected(page.error());
    auto body = write(*page);
    kept.registerPages.keep(query, body);
    return body;
  });
}

// The row left pending by step keeps the read snapshot open while the page is made. closeRows
// therefore comes after the result, and runs on failure as well.
base::Result<CylinderPage> Saver::listCylinders(std::int64_t limit, std::int64_t offset, const std::string& search) {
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
  // The index is rebuilt when the data version has moved on; otherwise the search reads nothing
  // from the table.
  if (!kept.cylinders.holds(version)) {
    kept.cylinders.reset(version);
    auto rows = db.prepare("SELECT id, serial, serial_key, owner FROM cylinders ORDER BY serial");
    if (!rows) return std::unexpected(rows.error());
    auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
      kept.cylinders.add(row.column_int64(0), row.column_text(1), row.column_text(2), row.column_text(3));
      return {};
    });
    if (!read) {
      // A half-filled index already carries the current version and would pass for complete on the
      // next call, so it is emptied.
      kept.cylinders.clear();
      return std::unexpected(read.error());
    }
    // The whole table went through the page cache once; the index is what
    // is kept of it.
    db.release_memory();
  }
  const auto found = kept.cylinders.find(search, limit, offset);
  CylinderPage page;
  page.total = found.total;
  // The page's rows in one statement, put in the index's order.
  std::string ids = "[";
  // Ids 7 and 3 become [7,3]; no ids give [], which matches no row. As a single bound text, the
  // list leaves the SQL the same for every page size, so the kept statement can be reused.
  for (const auto id : found.ids) fmt::format_to(std::back_inserter(ids), "{}{}", ids.size() > 1 ? "," : "", id);
  ids += ']';
  auto rows = db.prepare_kept(select_cylinders + "WHERE id IN (SELECT value FROM json_each(?))");
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, ids);
  std::vector<std::optional<cylinders::Cylinder>> placed(found.ids.size());
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    auto cylinder = readCylinder(row);
    if (!cylinder) return std::unexpected(cylinder.error());
    // IN returns rows in no promised order. With ids 7 and 3, the row of 3 goes to slot 1 even if
    // it arrives first.
    const auto at = std::ranges::find(found.ids, *cylinder->Id) - found.ids.begin();
    placed[static_cast<std::size_t>(at)] = std::move(*cylinder);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  for (auto& cylinder : placed) {
    // A slot without a row is left out of the page, while total stays as the index gave it.
    if (cylinder) page.items.push_back(std::move(*cylinder));
  }
  auto rules = readRules();
  if (!rules) return std::unexpected(rules.error());
  page.rules = *rules;
  return page;
}

base::Result<std::optional<cylinders::Cylinder>> Saver::findCylinder(std::int64_t id) {
  auto rows = db.prepare_kept(select_cylinders + "WHERE id = ?");
  if (!rows) return std::unexpected(rows.error());
  rows->bind(0, id);
  return readOneCylinder(*rows);
}

base::Result<std::optional<JudgedCylinder>> Saver::GetCylinder(std::int64_t id) {
  std::lock_guard lock(mu);
  return readJudgedCylinder(id);
}

// The join's condition stands in ON, so a cylinder is still found when the rules row is missing.
// An unknown id gives an empty optional, not an error.
base::Result<std::optional<JudgedCylinder>> Saver::readJudgedCylinder(std::int64_t id) {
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
    // The rules start at column 13, right after the cylinder's columns 0 to 12; a change to
    // cylinder_columns_joined has to move this number too.
    found = JudgedCylinder{.Cylinder = std::move(*cylinder), .Rules = readRulesAt(row, 13)};
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return found;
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
  // Without a row of id 1 these default rules are returned, not an error.
  cylinders::Rules rules;
  auto read = eachRow(*rows, [&](const sqlite::Statement& row) -> base::Result<> {
    // readRulesAt serves this query and the joined one in readJudgedCylinder, so both must select
    // the five rule columns in the same order.
    rules = readRulesAt(row, 0);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return rules;
}

}  // namespace tankwright::storage
