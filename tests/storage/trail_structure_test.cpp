/*
 * Checks the trail of storage from two sides. The parameterised test seeds a small record, runs
 * one write from the table of paths first with a roll-back and then with a commit, and compares
 * text snapshots of ten tables taken before and after. From the differences it works out which
 * tables, entries, links and cylinders changed, and asks for a new revision of the entry or
 * cylinder behind them. The last test opens no database: it reads the source text of storage and
 * searches it for statements that could alter or remove rows of the trail.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "database_fixture.hpp"
#include "storage/saver.hpp"
#include "support/cylinder.hpp"

namespace tankwright::storage {
namespace {

// Every row of every table of the record, as text, by table and row id.
using Rows = std::map<std::int64_t, std::string>;
using Record = std::map<std::string, Rows>;

// What the trail is made of: rows of these are only ever added.
const std::set<std::string> kept_for_good = {"signatures",         "signature_drawings", "revisions",
                                             "revision_changes",   "cylinder_revisions", "cylinder_revision_changes"};
const std::set<std::string> record_tables = [] {
  auto tables = kept_for_good;
  tables.insert({"measurements", "fill_cylinders", "cylinders", "cylinder_rules"});
  return tables;
}();

constexpr std::int64_t cylinder_a = 1;  // ZR-4711: entries 1 and 3 were filled into it
constexpr std::int64_t cylinder_b = 2;  // ZR-5000, changed once
const Stamp desk{.Time = 1700000500, .Address = "192.0.2.7"};

CylinderLink linkTo(std::int64_t id, std::string serial) {
  return {.CylinderId = id, .Serial = std::move(serial), .Owner = "Anna", .WorkingPressure = 232, .Findings = {}};
}

Signature signature(std::string name) {
  return {.Name = std::move(name), .Certification = "PADI 1", .SignedAt = 1700000600, .Path = "M5 5L295 95",
          .Confirmed = {}, .Cylinder = {}};
}

// One write that storage offers, and the tables whose rows it changes.
struct WritePath {
  std::string name;
  std::function<base::Result<>(Writes&)> write;
  std::set<std::string> changes;
};

void PrintTo(const WritePath& path, std::ostream* out) { *out << path.name; }

// Drops the value and keeps the error, so that writes with different result types fit one function
// signature. An answer such as already_signed or an unchanged entry is still a success here, and
// the transaction goes on to its ending.
template <class T>
base::Result<> done(const base::Result<T>& result) {
  if (!result) return std::unexpected(result.error());
  return {};
}

const std::set<std::string> corrected = {"measurements", "revisions", "revision_changes"};
const std::set<std::string> relinked = {"fill_cylinders", "revisions", "revision_changes"};
const std::set<std::string> cylinder_changed = {"cylinders", "cylinder_revisions", "cylinder_revision_changes"};

// Each case runs twice on one seeded record, rolled back and then committed, so its write has to
// succeed both times. The set at the end is exact: a table left out must stay as it was, and an
// empty set means that nothing may change.
const std::vector<WritePath> paths = {
    {"AddFill", [](Writes& w) { return done(w.addFill(entry(1700000300, "Dora"), std::nullopt)); }, {"measurements"}},
    {"AddFillWithItsCylinder",
     [](Writes& w) { return done(w.addFill(entry(1700000300, "Dora"), linkTo(cylinder_b, "ZR-5000"))); },
     {"measurements", "fill_cylinders"}},
    {"CorrectAValue",
     [](Writes& w) { return done(w.correctFill("1", {230, 33, "Anna", ""}, std::nullopt, desk)); },
     corrected},
    {"CorrectNothing",
     [](Writes& w) { return done(w.correctFill("1", {200, 33, "Anna", ""}, std::nullopt, desk)); },
     {}},
    {"CorrectIntoACylinder",
     [](Writes& w) { return done(w.correctFill("2", {200, 33, "Bert", ""}, linkTo(cylinder_b, "ZR-5000"), desk)); },
     relinked},
    {"CorrectIntoAnotherCylinder",
     [](Writes& w) { return done(w.correctFill("1", {200, 33, "Anna", ""}, linkTo(cylinder_b, "ZR-5000"), desk)); },
     relinked},
    // The link names the cylinder it has already, stamped as the register
    // holds it now: the fill keeps its cylinder as it was.
    {"CorrectAValueWithItsOwnCylinderRestamped",
     [](Writes& w) { return done(w.correctFill("1", {230, 33, "Anna", ""}, linkTo(cylinder_a, "ZR-9999"), desk)); },
     corrected},
    {"SignAnUnsignedEntry",
     [](Writes& w) -> base::Result<> {
       auto signed_ = w.sign("1", signature("Eva"));
       if (signed_) {
         // Holds in both runs only because the roll-back took the first signature away again; had
         // it stayed, the committed run would get already_signed.
         EXPECT_EQ(*signed_, SignOutcome::stored);
       }
       return done(signed_);
     },
     {"signatures", "signature_drawings"}},
    {"SignTheSignedEntryAgain",
     [](Writes& w) -> base::Result<> {
       auto signed_ = w.sign("3", signature("Eva"));
       if (signed_) {
         EXPECT_EQ(*signed_, SignOutcome::already_signed);
       }
       return done(signed_);
     },
     {}},
    {"AddCylinder", [](Writes& w) { return done(w.addCylinder(test::cylinder("DE-1"), 1700000700)); }, {"cylinders"}},
    {"ChangeCylinder",
     [](Writes& w) -> base::Result<> {
       auto changed = test::cylinder("ZR-5000", "Anna");
       changed.Id = cylinder_b;
       return done(w.changeCylinder(changed, desk));
     },
     cylinder_changed},
    {"ChangeCylinderToWhatItIs",
     [](Writes& w) -> base::Result<> {
       auto stored = w.cylinder(cylinder_b);
       if (!stored) return std::unexpected(stored.error());
       return done(w.changeCylinder(stored->value().Cylinder, desk));
     },
     {}},
    // The links of its fills keep the serial they were made under.
    {"RenameACylinderWithSignedFills",
     [](Writes& w) -> base::Result<> {
       auto renamed = test::cylinder("ZR-9999");
       renamed.Id = cylinder_a;
       return done(w.changeCylinder(renamed, desk));
     },
     cylinder_changed},
    {"SetRules",
     [](Writes& w) {
       // No step of SetUp sets rules, yet the table must hold a row by then; these values have to
       // differ from that row or the case would see no change.
       return done(w.setRules({.HydroMonths = 120, .InspectionMonths = 12, .OxygenCleanMonths = 0,
                               .OxygenThreshold = 23.5f, .DueSoonDays = 0}));
     },
     {"cylinder_rules"}},
};

// Each write path of storage, tried on a record with links, a signature and
// both kinds of revision: a change of a stored entry, its link or a
// cylinder comes with its revision in the same transaction; a roll-back
// leaves nothing; no row of the record goes, and no row of the trail or of
// a signature changes.
class TrailStructureTest : public DatabaseTest, public ::testing::WithParamInterface<WritePath> {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    ASSERT_TRUE(store->database().Write([](Writes& w) -> base::Result<Ending> {
      // The steps run in this order because later ones refer to ids that earlier ones create: the
      // three fills become entries 1 to 3, then entry 3 is corrected and signed, and cylinder 2
      // gets its change. That puts rows into all six kept tables.
      const std::vector<std::function<base::Result<>()>> steps = {
          [&] { return done(w.addCylinder(test::cylinder("ZR-4711"), 1000)); },
          [&] { return done(w.addCylinder(test::cylinder("ZR-5000", "Bert"), 1000)); },
          [&] { return done(w.addFill(entry(1700000000, "Anna"), linkTo(cylinder_a, "ZR-4711"))); },
          [&] { return done(w.addFill(entry(1700000100, "Bert"), std::nullopt)); },
          [&] { return done(w.addFill(entry(1700000200, "Carl"), linkTo(cylinder_a, "ZR-4711"))); },
          [&] { return done(w.correctFill("3", {210, 33, "Carl", "Kunde"}, std::nullopt, desk)); },
          [&] { return done(w.sign("3", signature("Dora"))); },
          [&] {
            auto changed = test::cylinder("ZR-5000", "Berta");
            changed.Id = cylinder_b;
            return done(w.changeCylinder(changed, desk));
          },
      };
      for (const auto& step : steps) {
        if (auto ok = step(); !ok) return std::unexpected(ok.error());
      }
      return Ending::commit;
    }));
    // An empty table would let the later checks for lost or altered rows pass without looking at
    // anything, so the seed has to reach them all.
    const auto seeded = look();
    for (const auto& table : record_tables) ASSERT_FALSE(seeded.at(table).empty()) << table;
  }

  // Reads through a second connection, which sees committed data only, so a snapshot shows what a
  // write really left in the file.
  Record look() {
    Record record;
    auto db = sqlite::Database::open(db_file());
    EXPECT_TRUE(db);
    if (!db) return record;
    for (const auto& table : record_tables) {
      // Builds the select list from the table's own columns, so new columns are compared without a
      // change here. For columns a and b it yields quote(a) || ',' || quote(b). quote() turns NULL
      // into the word NULL; a bare NULL would make the whole joined row NULL and hide its other
      // values.
      auto columns = db->prepare(
          "SELECT group_concat('quote(' || name || ')', ' || '','' || ') FROM pragma_table_info(?)");
      EXPECT_TRUE(columns) << table;
      if (!columns) continue;
      columns->bind(0, table);
      auto named = columns->step();
      EXPECT_TRUE(named && *named) << table;
      auto rows = db->prepare("SELECT rowid, " + std::string(columns->column_text(0)) + " FROM " + table);
      EXPECT_TRUE(rows) << table;
      if (!rows) continue;
      auto& kept = record[table];
      while (rows->step().value_or(false)) kept[rows->column_int64(0)] = std::string(rows->column_text(1));
    }
    return record;
  }

  base::Result<Ending> run(Ending ending) {
    return store->database().Write([&](Writes& w) -> base::Result<Ending> {
      if (auto ok = GetParam().write(w); !ok) return std::unexpected(ok.error());
      return ending;
    });
  }

  // The fields the revisions of entry id written after revision `after` name.
  std::string revisedFields(std::int64_t id, std::int64_t after) {
    // group_concat over no rows gives NULL, which becomes '-'; so '-' means that no revision named
    // a field, and otherwise the names come joined by commas.
    return query("SELECT COALESCE(group_concat(field), '-') FROM revision_changes WHERE revision_id IN (SELECT id FROM "
                 "revisions WHERE measurement_id = " + std::to_string(id) + " AND id > " + std::to_string(after) + ")");
  }
};

std::int64_t lastId(const Rows& rows) { return rows.empty() ? 0 : rows.rbegin()->first; }

TEST_P(TrailStructureTest, AChangeComesWithItsRevisionAndARollBackLeavesNothing) {
  // The roll-back goes first and must restore the snapshot, so the committed run starts from the
  // same record and before serves both comparisons.
  const auto before = look();
  const auto rolledBack = run(Ending::roll_back);
  ASSERT_TRUE(rolledBack) << rolledBack.error().message();
  EXPECT_EQ(look(), before);

  const auto committed = run(Ending::commit);
  ASSERT_TRUE(committed) << committed.error().message();
  const auto after = look();
  std::set<std::string> changed;
  for (const auto& table : record_tables) {
    if (after.at(table) != before.at(table)) changed.insert(table);
  }
  EXPECT_EQ(changed, GetParam().changes);

  for (const auto& table : record_tables) {
    for (const auto& [rowid, row] : before.at(table)) {
      const auto kept = after.at(table).find(rowid);
      // Has to stop the test on a lost row, since the iterator is used right after. Rows of the
      // other tables may change their content but may not go.
      ASSERT_NE(kept, after.at(table).end()) << table << " lost row " << rowid;
      if (kept_for_good.contains(table)) {
        EXPECT_EQ(kept->second, row) << table << " row " << rowid;
      }
    }
  }
  // A stored entry that changed, or whose link changed or came, has a new
  // revision; for its link one that names the cylinder.
  const auto lastRevision = lastId(before.at("revisions"));
  // Goes over the entries from before the write, so one that AddFill creates needs no revision.
  // Row ids stand for entry ids here, in fill_cylinders too.
  for (const auto& [id, row] : before.at("measurements")) {
    const auto& links = before.at("fill_cylinders");
    const bool entryChanged = after.at("measurements").at(id) != row;
    // A link that was there counts when its row differs, a missing one when a row has come. Entry
    // 2 has no link in the seed; CorrectIntoACylinder gives it row 2 in fill_cylinders, so
    // linkChanged is true and cylinderId must be among the fields.
    const bool linkChanged = links.contains(id) ? after.at("fill_cylinders").at(id) != links.at(id)
                                                : after.at("fill_cylinders").contains(id);
    const auto fields = revisedFields(id, lastRevision);
    if (entryChanged) {
      EXPECT_NE(fields, "-") << "entry " << id << " changed without a revision";
    }
    if (linkChanged) {
      EXPECT_NE(fields.find("cylinderId"), std::string::npos)
          << "the link of entry " << id << " changed without a revision of its cylinder: " << fields;
    }
  }
  const auto lastCylinderRevision = lastId(before.at("cylinder_revisions"));
  for (const auto& [id, row] : before.at("cylinders")) {
    if (after.at("cylinders").at(id) == row) continue;
    // Exactly one revision above the last seeded id is asked for per changed cylinder. A cylinder
    // just added is not in before, so none is expected for it.
    EXPECT_EQ(query("SELECT COUNT(*) FROM cylinder_revisions WHERE cylinder_id = " + std::to_string(id) +
                    " AND id > " + std::to_string(lastCylinderRevision)),
              "1")
        << "cylinder " << id << " changed without a revision";
  }
}

INSTANTIATE_TEST_SUITE_P(WritePaths, TrailStructureTest, ::testing::ValuesIn(paths),
                         [](const auto& info) { return info.param.name; });

// What storage's SQL says, as one text: lower case, adjacent string
// literals joined, white space as single blanks.
std::string storageSql() {
  std::string all;
  for (const auto& file : std::filesystem::directory_iterator(TANKWRIGHT_SOURCE_DIR "/src/storage")) {
    std::ifstream in(file.path());
    std::stringstream text;
    text << in.rdbuf();
    all += text.str();
  }
  std::ranges::transform(all, all.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Turns "insert into " "signatures" into one literal by removing the closing quote, the white
  // space and the next opening quote. Joining comes before the squeeze of white space, so blanks
  // that meet at a seam shrink to one.
  all = std::regex_replace(all, std::regex(R"("\s*")"), "");
  return std::regex_replace(all, std::regex(R"(\s+)"), " ");
}

TEST(TrailStatements, NoStatementOfStorageChangesOrRemovesARevisionOrASignature) {
  const auto sql = storageSql();
  ASSERT_NE(sql.find("insert into signatures"), std::string::npos);  // the sources were read
  std::vector<std::string> refused = {"delete from", "replace into", "update {}"};
  for (const auto& table : kept_for_good) {
    for (const auto* statement : {"update ", "drop table ", "drop table if exists ", "alter table "}) {
      refused.push_back(statement + table + " ");
    }
  }
  for (const auto& text : refused) EXPECT_EQ(sql.find(text), std::string::npos) << text;
  // An insert into the trail never overwrites what is there.
  const std::regex insertInto(R"(insert into (\w+|\{\})[^"]*)");
  for (auto it = std::sregex_iterator(sql.begin(), sql.end(), insertInto); it != std::sregex_iterator(); ++it) {
    const auto& statement = (*it)[0].str();
    // An insert whose table is the placeholder {} is checked like one into the trail, as the text
    // does not tell its table; inserts into other named tables may have an on conflict clause.
    if ((*it)[1] != "{}" && !kept_for_good.contains((*it)[1].str())) continue;
    EXPECT_EQ(statement.find("on conflict"), std::string::npos) << statement;
  }
}

}  // namespace
}  // namespace tankwright::storage
