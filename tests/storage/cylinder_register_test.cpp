/*
 * Tests the register of cylinders against a real database file: upgrades from older layouts, and
 * the search. The upgrade tests fill a current database, note the store's answers, close it, take
 * the newer tables or columns away through a separate connection and reopen it, which has to bring
 * the file to version 3 with the same answers. The search tests add a few cylinders and check
 * matches, order and totals. Writes to the register mostly go through the fixture's add and write,
 * while bulk rows go in as plain SQL.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "database_fixture.hpp"
#include "storage/saver.hpp"
#include "support/cylinder.hpp"
#include "support/entries.hpp"
#include "support/log_capture.hpp"

namespace tankwright::storage {
namespace {

using test::cylinder;

// An entry of the log with what is kept beside it, as a test compares them.
struct Listed {
  Measurement entry;
  FillExtras extras;
  friend bool operator==(const Listed&, const Listed&) = default;
};

// A failed page is reported as a test failure and gives an empty list, so the caller can go on
// comparing.
std::vector<Listed> listed(const base::Result<FillPage>& page) {
  EXPECT_TRUE(page);
  std::vector<Listed> items;
  if (page) {
    for (const auto& fill : page->items) items.push_back({fill.Entry, fill.Extras});
  }
  return items;
}

class CylinderRegisterTest : public DatabaseTest {
 protected:
  // Writes c into the register as it is, serial key or not.
  std::int64_t add(const cylinders::Cylinder& c) {
    std::int64_t id = 0;
    // The id leaves the transaction through the captured variable. If the write fails it stays 0,
    // and write has already reported the failure.
    write([&](Writes& writes) -> base::Result<> {
      auto added = writes.addCylinder(c, 1000);
      if (!added) return std::unexpected(added.error());
      id = *added;
      return {};
    });
    return id;
  }
  // One transaction that commits unless change fails.
  bool write(const std::function<base::Result<>(Writes&)>& change) {
    // An error from change is handed on in place of an Ending, so the commit is reached only when
    // change succeeded. A failed EXPECT inside change marks the test but doesn't hold back the
    // commit.
    auto written = store->database().Write([&](Writes& writes) -> base::Result<Ending> {
      if (auto done = change(writes); !done) return std::unexpected(done.error());
      return Ending::commit;
    });
    EXPECT_TRUE(written) << written.error().message();
    return written.has_value();
  }
  std::int64_t count(const std::string& table) { return std::stoll(query("SELECT COUNT(*) FROM " + table)); }
};

TEST_F(CylinderRegisterTest, ADatabaseOfTodayOpensKeepsEveryEntryAndSettingAndGainsTheTables) {
  // 100,000 entries, written the way the program writes them.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
      "INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, blender, "
      "customer) SELECT 1700000000 + i / 3, 32.0, 0.0, 20.5, 1013.0, 200, 33, 'Blender ' || (i % 7), "
      "'Kunde ' || (i % 101) FROM n");
  // In the entries above, i / 3 is a whole-number division, so up to three rows share one second:
  // i = 3, 4 and 5 all get 1700000001. The pages compared below therefore also depend on a steady
  // order among equal timestamps.
  ASSERT_TRUE(store->SaveSettings({"en", "/dev/ttyUSB1", "Label", "Shop", 62, 29, "Mia"}));
  auto first = test::listEntries(*store, 20, 0, "");
  auto deep = test::listEntries(*store, 20, 50000, "Kunde 5");
  ASSERT_TRUE(first && deep);
  const auto settings = store->settings().GetSettings();
  // The store is closed and released before its tables are dropped through another connection, so
  // nothing it holds open can get in the way or write to the file afterwards.
  ASSERT_TRUE(store->Close());
  store.reset();
  // As the program before the register left the file.
  for (const auto* table : {"cylinder_revision_changes", "cylinder_revisions", "fill_cylinders", "cylinders",
                            "cylinder_rules", "signature_drawings", "signatures", "revision_changes", "revisions"}) {
    sql(std::string("DROP TABLE ") + table);
  }
  // The version has to go back together with the tables, since the test wants the next opening to
  // treat the file as an old one.
  sql("PRAGMA user_version = 0");

  reopen();
  EXPECT_EQ(query("PRAGMA user_version"), "3");
  EXPECT_EQ(count("measurements"), 100000);
  EXPECT_EQ(count("cylinders"), 0);
  EXPECT_EQ(count("fill_cylinders"), 0);
  auto first_again = test::listEntries(*store, 20, 0, "");
  auto deep_again = test::listEntries(*store, 20, 50000, "Kunde 5");
  ASSERT_TRUE(first_again && deep_again);
  EXPECT_EQ(first_again->items, first->items);
  EXPECT_EQ(first_again->total, first->total);
  EXPECT_EQ(deep_again->items, deep->items);
  EXPECT_EQ(store->settings().GetSettings(), settings);
  // The table of rules was dropped as well, so the reopened store has to answer with the defaults.
  EXPECT_EQ(store->cylinderRegister().GetCylinderRules(), cylinders::Rules{});
}

TEST_F(CylinderRegisterTest, ADatabaseOfVersionTwoKeepsEveryAnswerAndItsFillsKeepTheirCylinders) {
  // The first cylinder of a fresh register. The SQL below counts on the three having the ids 1, 2
  // and 3.
  const auto anna = add(cylinder("ZR-4711", "Anna"));
  add(cylinder("DE 100", "Bert"));
  // One serial twice, as the register of version 2 let it in (it compared
  // serials only without regard to case).
  const auto twin = add(cylinder("zr 4711", "Carl"));
  // 100,000 entries, every tenth filled into one of the three cylinders.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
      "INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, blender, "
      "customer) SELECT 1700000000 + i / 3, 32.0, 0.0, 20.5, 1013.0, 200, 33, 'Blender ' || (i % 7), "
      "'Kunde ' || (i % 101) FROM n");
  // The cylinder follows from the entry's id: entry 10 gets 1 + 1 % 3 = 2, entry 20 gets 3 and
  // entry 30 gets 1. That makes 10,000 fills, half of them with a finding, because only ids
  // divisible by 20 get one.
  sql("INSERT INTO fill_cylinders (measurement_id, cylinder_id, findings, serial, owner, working_pressure) "
      "SELECT m.id, c.id, CASE WHEN m.id % 20 = 0 THEN 'hydro_overdue@2026-03' ELSE '' END, c.serial, c.owner, "
      "c.working_pressure FROM measurements m JOIN cylinders c ON c.id = 1 + (m.id / 10) % 3 WHERE m.id % 10 = 0");
  // Signatures and corrections: 10 corrected then signed, 20 signed then corrected.
  const auto correct = [&](Writes& writes, const char* id) -> base::Result<> {
    auto entry = writes.entry(id);
    if (!entry) return std::unexpected(entry.error());
    // Only the pressure, 200 to 230, and the customer change. The other values are carried over
    // from the stored entry, so the correction doesn't alter them by accident.
    const Correction correction{.TankPressure = (*entry)->TankPressure + 30, .Mod = (*entry)->Mod,
                                .Blender = (*entry)->Blender, .Customer = "Korrigiert"};
    auto done = writes.correctFill(id, correction, std::nullopt, {.Time = 1700100000, .Address = "192.0.2.7"});
    if (!done) return std::unexpected(done.error());
    return {};
  };
  // An outcome other than stored fails the test through EXPECT, but isn't returned as an error.
  const auto sign = [](Writes& writes, const char* id) -> base::Result<> {
    const Signature signature{.Name = "Dora", .Certification = "PADI 1", .SignedAt = 1700200000,
                              .Path = "M5 5L295 95", .Confirmed = {}, .Cylinder = {}};
    auto done = writes.sign(id, signature);
    if (!done) return std::unexpected(done.error());
    EXPECT_EQ(*done, SignOutcome::stored) << id;
    return {};
  };
  ASSERT_TRUE(write([&](Writes& writes) { return correct(writes, "10"); }));
  ASSERT_TRUE(write([&](Writes& writes) { return sign(writes, "10"); }));
  ASSERT_TRUE(write([&](Writes& writes) { return sign(writes, "20"); }));
  ASSERT_TRUE(write([&](Writes& writes) { return correct(writes, "20"); }));

  // A page of the log with both extras.
  const auto withBoth = [](std::int64_t limit, std::int64_t offset, std::string search,
                           std::optional<std::int64_t> cylinder) {
    FillQuery query;
    query.limit = limit;
    query.offset = offset;
    query.search = std::move(search);
    query.cylinder = cylinder;
    // Both extras are asked for, so that a comparison of pages covers the cylinder and the
    // signature kept beside each entry too.
    query.withCylinder = query.withSignature = true;
    return query;
  };
  // Every answer about the log, the sign-off, the trail and the register.
  const auto pages = [&] {
    // The pages reach the start, a deep search, the end and a single cylinder. The third asks for
    // 30 entries from offset 99980 and can get only 20, as there are 100,000.
    return std::vector<std::vector<Listed>>{
        listed(store->fills().ListMeasurements(withBoth(20, 0, "", std::nullopt))),
        listed(store->fills().ListMeasurements(withBoth(20, 50000, "Kunde 5", std::nullopt))),
        listed(store->fills().ListMeasurements(withBoth(30, 99980, "", std::nullopt))),  // the oldest
        listed(store->fills().ListMeasurements(withBoth(20, 1000, "", anna))),
    };
  };
  const auto trail = [&] {
    // Flattens signatures and revisions into strings, so that one comparison covers them all.
    // Entry 30 was neither signed nor corrected and stands for the plain case. The value() calls
    // throw if an answer is missing, which fails the test.
    std::vector<std::string> answers;
    for (const auto* id : {"10", "20", "30"}) {
      const auto signature = store->trail().GetSignature(id).value();
      answers.push_back(signature ? signature->Name + signature->Path + signature->Cylinder : "-");
      const auto revisions = store->trail().ListRevisions(id).value().value();
      for (const auto& revision : revisions) {
        answers.push_back(std::to_string(revision.Time) + revision.Address);
        for (const auto& change : revision.Changes) answers.push_back(change.Field);
      }
    }
    return answers;
  };
  const auto registered = [&] { return store->cylinderRegister().ListCylinders(10, 0, "").value().items; };
  const auto logBefore = pages();
  const auto trailBefore = trail();
  const auto registerBefore = registered();
  // Makes sure there is something to compare: two empty answers would also be equal after the
  // upgrade.
  ASSERT_EQ(logBefore[0].size(), 20u);
  ASSERT_EQ(logBefore[2].size(), 20u);
  ASSERT_EQ(registerBefore.size(), 3u);
  ASSERT_TRUE(store->Close());
  store.reset();

  // Back to the file version 2 left: no snapshots, no keys, no trail of the register.
  for (const auto* statement : {"DROP TABLE cylinder_revision_changes", "DROP TABLE cylinder_revisions",
                                "DROP INDEX idx_cylinders_serial_key", "ALTER TABLE cylinders DROP COLUMN serial_key",
                                "ALTER TABLE fill_cylinders DROP COLUMN serial",
                                "ALTER TABLE fill_cylinders DROP COLUMN owner",
                                "ALTER TABLE fill_cylinders DROP COLUMN working_pressure", "PRAGMA user_version = 2"}) {
    // The order of the list matters. SQLite refuses to drop a column that an index still uses, so
    // the index on serial_key goes before the column.
    sql(statement);
  }
  // Three columns are left: the entry, the cylinder and the findings. This proves the step back
  // worked before the upgrade is tested.
  ASSERT_EQ(query("SELECT COUNT(*) FROM pragma_table_info('fill_cylinders')"), "3");

  // Capturing has to begin before the reopening, because the upgrade writes its lines while the
  // store is being opened.
  test::LogCapture log;
  reopen();
  EXPECT_EQ(query("PRAGMA user_version"), "3");
  const auto lines = log.lines();
  for (const auto* line : {"fill book: 10000 earlier fills keep their cylinder as the register holds it today",
                           "register: serials ZR-4711, zr 4711 are one serial number; all are kept"}) {
    EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
  }
  // Counts the fills whose copied serial, owner and working pressure match the register. A column
  // left NULL compares as unequal in SQL, so a fill that the upgrade passed over would be missing
  // from the 10000.
  EXPECT_EQ(query("SELECT COUNT(*) FROM fill_cylinders f JOIN cylinders c ON c.id = f.cylinder_id WHERE f.serial = "
                  "c.serial AND f.owner = c.owner AND f.working_pressure = c.working_pressure"),
            "10000");
  // The answers taken before the step back are the measure. Fills, signatures, revisions and
  // cylinders have to read the same after the upgrade.
  EXPECT_EQ(pages(), logBefore);
  EXPECT_EQ(trail(), trailBefore);
  EXPECT_EQ(registered(), registerBefore);
  // Both twins stay; the key finds the first registered.
  EXPECT_EQ(count("measurements"), 100000);
  EXPECT_EQ(store->cylinderRegister().GetCylinder(twin).value().value().Cylinder.Serial, "zr 4711");
  ASSERT_TRUE(write([&](Writes& writes) -> base::Result<> {
    auto same = writes.cylinderByKey("zr4711");
    if (!same) return std::unexpected(same.error());
    // The key fits both twins, and the answer has to be the one with the lower id.
    EXPECT_TRUE(*same && (*same)->Id == anna);
    return {};
  }));
}

TEST_F(CylinderRegisterTest, SearchFindsSerialOrOwnerInSerialOrder) {
  add(cylinder("300", "Dora"));
  add(cylinder("100", "anna"));
  add(cylinder("200", "Bert"));
  add(cylinder("ANN-9", "Carl"));
  auto found = store->cylinderRegister().ListCylinders(10, 0, "ann");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->items.size(), 2u);
  // The owner "anna" and the serial "ANN-9" both match "ann" whatever the case. The result is
  // ordered by serial, and neither by owner nor by the order of adding.
  EXPECT_EQ(found->items[0].Serial, "100");
  EXPECT_EQ(found->items[1].Serial, "ANN-9");
  EXPECT_EQ(found->total, 2);
  auto page = store->cylinderRegister().ListCylinders(2, 1, "");
  ASSERT_TRUE(page);
  // The total counts the matches and not the page. In serial order the four are 100, 200, 300 and
  // ANN-9, so skipping one and taking two gives 200 and 300.
  EXPECT_EQ(page->total, 4);
  ASSERT_EQ(page->items.size(), 2u);
  EXPECT_EQ(page->items[0].Serial, "200");
  // A cylinder in the list has to carry the same fields as the one fetched by its id.
  EXPECT_EQ(page->items[0], store->cylinderRegister().GetCylinder(*page->items[0].Id).value()->Cylinder);
}

TEST_F(CylinderRegisterTest, SearchMatchesWithinOneFieldOrByTheSerialsKeyAndSeesEveryWrite) {
  add(cylinder("AB", "CD"));
  add(cylinder("b%", "x_y"));
  add(cylinder("ZR-4711", "Emil"));
  // Joins the serials found into one string, so a single comparison checks both the hits and their
  // order.
  const auto serials = [&](const std::string& search) {
    std::string text;
    auto found = store->cylinderRegister().ListCylinders(10, 0, search);
    EXPECT_TRUE(found);
    if (found) {
      for (const auto& c : found->items) text += c.Serial + ";";
      // Holds only while fewer cylinders match than the limit of 10, so a test that adds more has
      // to raise the limit.
      EXPECT_EQ(found->total, std::ssize(found->items));
    }
    return text;
  };
  EXPECT_EQ(serials("b"), "AB;b%;");
  EXPECT_EQ(serials("bc"), "");  // not across serial and owner
  EXPECT_EQ(serials("%"), "b%;");  // as it stands, no wildcard
  EXPECT_EQ(serials("X_Y"), "b%;");
  // Case, blanks, full-width characters and a zero-width space drop out when the key is formed.
  // Part of a key is enough: "ZR 47" becomes zr47, which lies within zr4711.
  for (const auto* search : {"zr4711", "ZR 47", "ＺＲ－４７１１", "r4\u200B7"}) {
    EXPECT_EQ(serials(search), "ZR-4711;") << search;  // by the key
  }
  // A cylinder added by another connection, and one by this one.
  sql("INSERT INTO cylinders (serial, owner, capacity, working_pressure, material, hydro_due, inspection_due, "
      "oxygen_clean_since, notes, retired, created, changed) VALUES ('A0', 'cd', 12, 232, 'steel', '2029-01', "
      "'2029-01', '', '', 0, 1, 1)");
  // The same search ran before with one cylinder fewer in the table. An answer remembered from
  // before the other connection's insert would lack A0.
  EXPECT_EQ(serials("cd"), "A0;AB;");
  add(cylinder("AA", "cde"));
  EXPECT_EQ(serials("cd"), "A0;AA;AB;");
}

}  // namespace
}  // namespace tankwright::storage
