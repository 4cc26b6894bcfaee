/*
 * Checks how the fill book registers, changes and imports cylinders and how it keeps the rules for
 * them. Serials are compared in a reduced form but stored as typed, so the tests look at the
 * returned values and at the rows behind them. Changes leave revisions, which are counted to tell
 * a real write from a dry run or an unchanged row. A trigger provokes a failure during an import
 * to show that none of it stays.
 */
#include <gtest/gtest.h>

#include "fill_book_fixture.hpp"

namespace tankwright::fillbook {
namespace {

using RegisterTest = FillBookTest;

// Handed to changes and imports; a revision must show this address.
const Actor desk{.address = "192.0.2.7"};

TEST_F(RegisterTest, ASerialIsOneCylinderHoweverItIsWritten) {
  auto first = book().Register(cylinder("ab-12"));
  ASSERT_TRUE(first) << first.error().message;
  const auto id = *first->cylinder.Id;
  // Case, blanks, hyphens, dots, slashes, full-width forms and invisible
  // characters make no other serial.
  for (const char* serial : {"AB-12", "ab 12", "AB.12", "ab/12", "ＡＢ－１２", "a\u200Bb\u00A012"}) {
    // A different owner does not help: the conflict rests on the serial alone, and the message
    // quotes the spelling on record, not the one just typed.
    auto again = book().Register(cylinder(serial, "Bert"));
    ASSERT_FALSE(again) << serial;
    EXPECT_EQ(again.error().status, 409) << serial;
    EXPECT_EQ(again.error().message, "a cylinder with this serial number exists: ab-12") << serial;
  }
  // Its own serial written another way is its own, kept as written.
  auto renamed = cylinder("AB 12");
  // The id tells Change which cylinder is meant, so a match with its own serial is no conflict.
  renamed.Id = id;
  auto changed = book().Change(renamed, desk);
  ASSERT_TRUE(changed) << changed.error().message;
  EXPECT_EQ(changed->cylinder.Serial, "AB 12");
  EXPECT_EQ(changed->cylinder.Created, first->cylinder.Created);
  // Not strictly later, as both times may fall into the same clock tick.
  EXPECT_GE(changed->cylinder.Changed, first->cylinder.Created);
  auto trail = store->trail().ListCylinderRevisions(id);
  ASSERT_TRUE(trail && *trail);
  // Registering left no revision; this one comes from the change and lists just the field that
  // differs.
  ASSERT_EQ((*trail)->size(), 1u);
  EXPECT_EQ((**trail)[0].Address, "192.0.2.7");
  EXPECT_EQ((**trail)[0].Changes,
            (std::vector<storage::FieldChange>{{"serial", std::string("ab-12"), std::string("AB 12")}}));

  // Another cylinder cannot take it, and an unknown one is not there.
  auto other = cylinder("CD-3");
  other.Id = add(other);
  // Reduces to the same serial as "AB 12", the spelling the first cylinder has by now.
  other.Serial = "ab12";
  auto taken = book().Change(other, desk);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().status, 409);
  EXPECT_EQ(taken.error().message, "a cylinder with this serial number exists: AB 12");
  auto unknown = cylinder("X");
  // One past the latest id, so no cylinder has it.
  unknown.Id = *other.Id + 1;
  auto missing = book().Change(unknown, desk);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().status, 404);
  EXPECT_EQ(missing.error().message, "cylinder not found");
  EXPECT_EQ(count("cylinders"), 2);
  EXPECT_EQ(query("SELECT serial FROM cylinders WHERE id = " + std::to_string(*other.Id)), "CD-3");
}

TEST_F(RegisterTest, AnImportIsAllOrNothingAndADryRunKeepsNothing) {
  const auto id = add(cylinder("100"));
  auto retired = cylinder("200");
  retired.Retired = true;
  add(retired);
  auto changed = cylinder("200");
  changed.Owner = "New owner";
  // "1-00" is the serial 100 written another way: that cylinder, unchanged.
  const std::vector<cylinders::Cylinder> rows = {cylinder("1-00"), changed, cylinder("300")};
  // Taken before the imports, so the later comparison covers each field, the times included.
  const auto before = store->cylinderRegister().GetCylinder(id).value().value().Cylinder;

  // With true the rows are sorted into added, updated and unchanged as in a real run, but neither
  // cylinders nor revisions are written.
  auto dry = book().Import(rows, true, desk);
  ASSERT_TRUE(dry) << dry.error().message;
  EXPECT_EQ(dry->added, 1);
  EXPECT_EQ(dry->updated, 1);
  EXPECT_EQ(dry->unchanged, 1);
  EXPECT_EQ(count("cylinders"), 2);
  EXPECT_EQ(query("SELECT owner FROM cylinders WHERE serial = '200'"), "Anna");
  EXPECT_EQ(count("cylinder_revisions"), 0);

  // The same counts again prove that the dry run left nothing behind.
  auto done = book().Import(rows, false, desk);
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(done->added, 1);
  EXPECT_EQ(done->updated, 1);
  EXPECT_EQ(done->unchanged, 1);
  EXPECT_EQ(count("cylinders"), 3);
  // The imported row sets a new owner and says nothing about retirement; the 1 set earlier stays.
  EXPECT_EQ(query("SELECT owner || ',' || retired FROM cylinders WHERE serial = '200'"), "New owner,1");
  // Unchanged rows are not written: serial as registered, no new time.
  EXPECT_EQ(store->cylinderRegister().GetCylinder(id).value().value().Cylinder, before);
  EXPECT_EQ(count("cylinder_revisions"), 1);  // the owner's change

  sql("CREATE TRIGGER refuse_add BEFORE INSERT ON cylinders BEGIN SELECT RAISE(ABORT, 'injected'); END");
  changed.Owner = "Third";
  // The trigger stops inserts, not updates, so the new owner for 200 could go through by itself.
  // It must not survive when adding 400 fails.
  auto failed = book().Import({changed, cylinder("400")}, false, desk);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().status, 500);
  EXPECT_EQ(failed.error().message, "injected");
  EXPECT_EQ(query("SELECT owner FROM cylinders WHERE serial = '200'"), "New owner");
  EXPECT_EQ(count("cylinder_revisions"), 1);
}

TEST_F(RegisterTest, RulesAreKept) {
  // Two values are 0, which have to come back as 0; 23.5 is exact in a float, so plain equality
  // holds.
  const cylinders::Rules rules{.HydroMonths = 120, .InspectionMonths = 12, .OxygenCleanMonths = 0,
                               .OxygenThreshold = 23.5f, .DueSoonDays = 0};
  auto set = book().SetRules(rules);
  ASSERT_TRUE(set) << set.error().message;
  EXPECT_EQ(*set, rules);
  // Makes the rules come from what was stored, not from the object that set them.
  reopen();
  EXPECT_EQ(store->cylinderRegister().GetCylinderRules(), rules);
}

}  // namespace
}  // namespace tankwright::fillbook
