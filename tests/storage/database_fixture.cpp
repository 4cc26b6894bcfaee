/*
 * Opens the program's store on a database file in a temporary directory and gives tests a way to
 * that file past the store. Each call of sql or query opens a connection of its own, while
 * elsewhere reuses the one that SecondConnectionTest keeps open.
 */
#include "database_fixture.hpp"

namespace tankwright::storage {

void DatabaseTest::SetUp() { reopen(); }

void DatabaseTest::reopen() {
  // There is no store yet on the first call, from SetUp. Later the old one is closed and released
  // before the new one opens the same file.
  if (store) {
    ASSERT_TRUE(store->Close());
  }
  store.reset();
  auto opened = NewWithPath(dir.path().string(), io.get_executor());
  ASSERT_TRUE(opened) << opened.error().message();
  store = std::move(*opened);
}

void DatabaseTest::sql(const std::string& statement) {
  auto db = sqlite::Database::open(db_file());
  ASSERT_TRUE(db);
  auto done = db->exec(statement);
  ASSERT_TRUE(done) << statement << ": " << done.error().message();
}

std::string DatabaseTest::query(const std::string& statement) {
  auto db = sqlite::Database::open(db_file());
  EXPECT_TRUE(db);
  auto stmt = db->prepare(statement);
  EXPECT_TRUE(stmt) << statement;
  // EXPECT goes on after a failure, and ASSERT can't be used in a function that returns a value.
  // The early returns keep a failed statement from being used.
  if (!stmt) return {};
  auto row = stmt->step();
  EXPECT_TRUE(row && *row) << statement;
  if (!row || !*row) return {};
  return std::string(stmt->column_text(0));
}

Measurement entry(std::int64_t timestamp, std::string blender, std::string customer) {
  Measurement m;
  m.Timestamp = timestamp;
  m.Oxygen = 32;
  m.Temperature = 20;
  m.Pressure = 1013;
  m.TankPressure = 200;
  m.Mod = 33;
  m.Blender = std::move(blender);
  m.Customer = std::move(customer);
  return m;
}

void SecondConnectionTest::SetUp() {
  // The store opens first, so the second connection finds the file already set up.
  DatabaseTest::SetUp();
  auto opened = sqlite::Database::open(db_file());
  ASSERT_TRUE(opened);
  other.emplace(std::move(*opened));
}

void SecondConnectionTest::elsewhere(const std::string& statement) {
  auto done = other->exec(statement);
  ASSERT_TRUE(done) << statement << ": " << done.error().message();
}

}  // namespace tankwright::storage
