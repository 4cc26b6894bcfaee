/*
 * Takes a backup of a filled database while a second thread keeps saving, then checks the copy
 * through a connection of its own and by opening it as the program's database. The copy must hold
 * the old entries, an unbroken run of the late ones and the settings. A second test covers the
 * destinations and states in which a backup has to fail. The source store comes from the shared
 * fixture, and both tests use its directory.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "storage/database_fixture.hpp"
#include "storage/saver.hpp"
#include "support/entries.hpp"

namespace tankwright::storage {
namespace {

class BackupTest : public DatabaseTest {
 protected:
  std::string copy_file() const { return (dir.path() / "copy.db").string(); }

  // The first column of the first row of a query on the copy.
  std::string on_copy(const std::string& statement) {
    auto db = sqlite::Database::open(copy_file());
    EXPECT_TRUE(db);
    auto stmt = db->prepare(statement);
    EXPECT_TRUE(stmt) << statement;
    auto row = stmt->step();
    EXPECT_TRUE(row && *row) << statement;
    return row && *row ? std::string(stmt->column_text(0)) : std::string();
  }
};

TEST_F(BackupTest, TheCopyIsSoundHoldsEverythingAndOpensAsOurDatabase) {
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
      "INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, blender, "
      "customer) SELECT 1700000000 + i, 21, 0, 20, 1013, 200, 56, 'B' || i, 'Kunde mit längerem Namen ' || i FROM n");
  ASSERT_TRUE(store->SaveSettings({"en", "/dev/ttyUSB0", "Label", "Füße", 62, 29, "Anna"}));

  // Saves keep arriving while the copy is taken; none is refused.
  std::atomic<bool> copying{true};
  std::atomic<int> saved{0};
  std::atomic<int> failed{0};
  std::thread saver([&] {
    while (copying) {
      // The timestamp follows the number of saves that succeeded, so the late entries run
      // 1800000000, 1800000001 and on without a hole. The check on MAX(timestamp) below rests on
      // this.
      if (test::addEntry(*store, entry(1800000000 + saved, "Late"))) {
        ++saved;
      } else {
        ++failed;
      }
    }
  });
  const auto copied = store->backups().Backup(copy_file());
  // The thread is stopped and joined before the first ASSERT after the copy. A failed ASSERT
  // returns from the test, and destroying a thread that is still joinable ends the whole process.
  copying = false;
  saver.join();
  ASSERT_TRUE(copied) << copied.error().message();
  EXPECT_EQ(failed, 0);

  EXPECT_EQ(on_copy("PRAGMA integrity_check"), "ok");
  // The copy is the log as it stood at one moment: every old entry and the
  // first of the late ones, without a gap.
  const int late_in_copy = std::stoi(on_copy("SELECT COUNT(*) FROM measurements WHERE blender = 'Late'"));
  EXPECT_LE(late_in_copy, saved.load());
  // Without a late entry in the copy, MAX(timestamp) would belong to an old one and the sum would
  // mean nothing.
  if (late_in_copy > 0) {
    // Three late entries end at 1800000002, and 2 + 1 gives 3. Were one missing in between, the
    // result would be larger than the count.
    EXPECT_EQ(on_copy("SELECT MAX(timestamp) - 1800000000 + 1 FROM measurements"), std::to_string(late_in_copy));
  }
  EXPECT_EQ(on_copy("SELECT COUNT(*) FROM measurements WHERE blender != 'Late'"), "20000");

  auto reopened = NewSaver(copy_file());
  ASSERT_TRUE(reopened) << reopened.error().message();
  const auto [settings, error] = (*reopened)->GetSettings();
  EXPECT_FALSE(error);
  EXPECT_EQ(settings, (Settings{"en", "/dev/ttyUSB0", "Label", "Füße", 62, 29, "Anna"}));
  EXPECT_EQ((*reopened)->ListMeasurements(FillQuery{.limit = 1, .offset = 0, .search = {}, .serialKey = {}, .cylinder = {}, .withCylinder = false, .withSignature = false})->total, 20000 + late_in_copy);
}

TEST_F(BackupTest, AnUnwritableDestinationFails) {
  EXPECT_FALSE(store->backups().Backup((dir.path() / "missing" / "copy.db").string()));
  // The path is a good one this time, so the failure comes from the closed store.
  ASSERT_TRUE(store->Close());
  EXPECT_FALSE(store->backups().Backup(copy_file()));
}

}  // namespace
}  // namespace tankwright::storage
