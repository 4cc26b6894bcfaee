#include <gtest/gtest.h>

#include "database_fixture.hpp"

namespace tankwright::storage {
namespace {

using namespace std::chrono;

cylinders::Cylinder cylinder(std::string serial, std::string owner = "Anna") {
  cylinders::Cylinder c;
  c.Serial = std::move(serial);
  c.Owner = std::move(owner);
  c.Capacity = 12;
  c.WorkingPressure = 232;
  c.Material = "steel";
  c.HydroDue = 2029y / May;
  c.InspectionDue = 2027y / November;
  c.OxygenCleanSince = 2026y / February / 1d;
  return c;
}

class CylinderRegisterTest : public DatabaseTest {
 protected:
  std::int64_t add(cylinders::Cylinder c) {
    auto saved = store->SaveCylinder(c, 1000);
    EXPECT_TRUE(saved && saved->outcome == CylinderOutcome::stored);
    return saved && saved->cylinder.Id ? *saved->cylinder.Id : 0;
  }
  std::int64_t count(const std::string& table) { return std::stoll(query("SELECT COUNT(*) FROM " + table)); }
};

TEST_F(CylinderRegisterTest, ADatabaseOfTodayOpensKeepsEveryEntryAndSettingAndGainsTheTables) {
  // 100,000 entries, written the way the program writes them.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
      "INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, blender, "
      "customer) SELECT 1700000000 + i / 3, 32.0, 0.0, 20.5, 1013.0, 200, 33, 'Blender ' || (i % 7), "
      "'Kunde ' || (i % 101) FROM n");
  ASSERT_TRUE(store->SaveSettings({"en", "/dev/ttyUSB1", "Label", "Shop", 62, 29, "Mia"}));
  auto first = store->ListMeasurements(20, 0, "");
  auto deep = store->ListMeasurements(20, 50000, "Kunde 5");
  ASSERT_TRUE(first && deep);
  const auto settings = store->GetSettings();
  ASSERT_TRUE(store->Close());
  store.reset();
  // As the program before the register left the file.
  sql("DROP TABLE cylinders");
  sql("DROP TABLE fill_cylinders");
  sql("DROP TABLE cylinder_rules");
  for (const auto* table : {"signature_drawings", "signatures", "revision_changes", "revisions"}) sql(std::string("DROP TABLE ") + table);
  sql("PRAGMA user_version = 0");

  reopen();
  EXPECT_EQ(query("PRAGMA user_version"), "2");
  EXPECT_EQ(count("measurements"), 100000);
  EXPECT_EQ(count("cylinders"), 0);
  EXPECT_EQ(count("fill_cylinders"), 0);
  auto first_again = store->ListMeasurements(20, 0, "");
  auto deep_again = store->ListMeasurements(20, 50000, "Kunde 5");
  ASSERT_TRUE(first_again && deep_again);
  EXPECT_EQ(first_again->items, first->items);
  EXPECT_EQ(first_again->total, first->total);
  EXPECT_EQ(deep_again->items, deep->items);
  EXPECT_EQ(store->GetSettings(), settings);
  EXPECT_EQ(store->GetCylinderRules(), cylinders::Rules{});
}

TEST_F(CylinderRegisterTest, SerialsAreUniqueWithoutRegardToCase) {
  const auto id = add(cylinder("ab-12"));
  auto again = store->SaveCylinder(cylinder("AB-12", "Bert"), 2000);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->outcome, CylinderOutcome::serial_taken);
  // Its own serial in another case is its own.
  auto renamed = cylinder("AB-12");
  renamed.Id = id;
  auto updated = store->SaveCylinder(renamed, 2000);
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->outcome, CylinderOutcome::stored);
  EXPECT_EQ(updated->cylinder.Serial, "AB-12");
  EXPECT_EQ(updated->cylinder.Created, 1000);
  EXPECT_EQ(updated->cylinder.Changed, 2000);
  auto unknown = cylinder("X");
  unknown.Id = id + 1;
  EXPECT_EQ(store->SaveCylinder(unknown, 2000)->outcome, CylinderOutcome::not_found);
  EXPECT_EQ(count("cylinders"), 1);
}

TEST_F(CylinderRegisterTest, SearchFindsSerialOrOwnerInSerialOrder) {
  add(cylinder("300", "Dora"));
  add(cylinder("100", "anna"));
  add(cylinder("200", "Bert"));
  add(cylinder("ANN-9", "Carl"));
  auto found = store->ListCylinders(10, 0, "ann");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->items.size(), 2u);
  EXPECT_EQ(found->items[0].Serial, "100");
  EXPECT_EQ(found->items[1].Serial, "ANN-9");
  EXPECT_EQ(found->total, 2);
  auto page = store->ListCylinders(2, 1, "");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total, 4);
  ASSERT_EQ(page->items.size(), 2u);
  EXPECT_EQ(page->items[0].Serial, "200");
  EXPECT_EQ(page->items[0], store->GetCylinder(*page->items[0].Id).value()->Cylinder);
}

TEST_F(CylinderRegisterTest, SearchMatchesWithinOneFieldAndSeesEveryWrite) {
  add(cylinder("AB", "CD"));
  add(cylinder("b%", "x_y"));
  const auto serials = [&](const std::string& search) {
    std::string text;
    auto found = store->ListCylinders(10, 0, search);
    EXPECT_TRUE(found);
    if (found) {
      for (const auto& c : found->items) text += c.Serial + ";";
      EXPECT_EQ(found->total, std::ssize(found->items));
    }
    return text;
  };
  EXPECT_EQ(serials("b"), "AB;b%;");
  EXPECT_EQ(serials("bc"), "");  // not across serial and owner
  EXPECT_EQ(serials("%"), "b%;");  // as it stands, no wildcard
  EXPECT_EQ(serials("X_Y"), "b%;");
  // A cylinder added by another connection, and one by this one.
  sql("INSERT INTO cylinders (serial, owner, capacity, working_pressure, material, hydro_due, inspection_due, "
      "oxygen_clean_since, notes, retired, created, changed) VALUES ('A0', 'cd', 12, 232, 'steel', '2029-01', "
      "'2029-01', '', '', 0, 1, 1)");
  EXPECT_EQ(serials("cd"), "A0;AB;");
  add(cylinder("AA", "cde"));
  EXPECT_EQ(serials("cd"), "A0;AA;AB;");
}

TEST_F(CylinderRegisterTest, AnEntryAndItsLinkAreStoredTogetherOrNotAtAll) {
  const auto id = add(cylinder("12345"));
  const CylinderLink link{.CylinderId = id,
                          .Serial = {},
                          .Findings = {{cylinders::Code::inspection_overdue, 2026y / March}}};
  auto saved = store->SaveFill(entry(100, "Anna"), link);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, "1");
  auto links = store->ListFillExtras({"1", "2"}, true, false);
  ASSERT_TRUE(links);
  ASSERT_EQ(links->size(), 2u);
  EXPECT_EQ((*links)[0].Cylinder, (CylinderLink{.CylinderId = id, .Serial = "12345", .Findings = link.Findings}));
  EXPECT_FALSE((*links)[1].Cylinder);

  // A failure between the entry and its link leaves neither.
  sql("CREATE TRIGGER refuse_link BEFORE INSERT ON fill_cylinders BEGIN SELECT RAISE(ABORT, 'injected'); END");
  auto failed = store->SaveFill(entry(200, "Bert"), link);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "injected");
  EXPECT_EQ(count("measurements"), 1);
  EXPECT_EQ(count("fill_cylinders"), 1);
  // And the connection goes on: the next save is whole.
  sql("DROP TRIGGER refuse_link");
  ASSERT_TRUE(store->SaveFill(entry(300, "Carl"), link));
  auto fills = store->ListCylinderFills(id, 10, 0);
  ASSERT_TRUE(fills);
  EXPECT_EQ(fills->total, 2);
  ASSERT_EQ(fills->items.size(), 2u);
  EXPECT_EQ(fills->items[0].Blender, "Carl");  // newest first
}

TEST_F(CylinderRegisterTest, AnImportIsAllOrNothingAndADryRunKeepsNothing) {
  const auto id = add(cylinder("100"));
  auto retired = cylinder("200");
  retired.Retired = true;
  add(retired);
  auto changed = cylinder("200");
  changed.Owner = "New owner";
  const std::vector<cylinders::Cylinder> rows = {cylinder("100"), changed, cylinder("300")};

  auto dry = store->ImportCylinders(rows, 5000, true);
  ASSERT_TRUE(dry);
  EXPECT_EQ(dry->added, 1);
  EXPECT_EQ(dry->updated, 1);
  EXPECT_EQ(dry->unchanged, 1);
  EXPECT_EQ(count("cylinders"), 2);
  EXPECT_EQ(query("SELECT owner FROM cylinders WHERE serial = '200'"), "Anna");

  auto done = store->ImportCylinders(rows, 5000, false);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->added, 1);
  EXPECT_EQ(count("cylinders"), 3);
  EXPECT_EQ(query("SELECT owner || ',' || retired FROM cylinders WHERE serial = '200'"), "New owner,1");
  EXPECT_EQ(store->GetCylinder(id)->value().Cylinder.Changed, 1000);  // unchanged rows are not written

  sql("CREATE TRIGGER refuse_add BEFORE INSERT ON cylinders BEGIN SELECT RAISE(ABORT, 'injected'); END");
  changed.Owner = "Third";
  EXPECT_FALSE(store->ImportCylinders({changed, cylinder("400")}, 6000, false));
  EXPECT_EQ(query("SELECT owner FROM cylinders WHERE serial = '200'"), "New owner");
}

TEST_F(CylinderRegisterTest, RulesAreKept) {
  const cylinders::Rules rules{.HydroMonths = 120, .InspectionMonths = 12, .OxygenCleanMonths = 0,
                               .OxygenThreshold = 23.5f, .DueSoonDays = 0};
  ASSERT_TRUE(store->SaveCylinderRules(rules));
  reopen();
  EXPECT_EQ(store->GetCylinderRules(), rules);
}

}  // namespace
}  // namespace tankwright::storage
