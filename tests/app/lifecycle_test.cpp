#include <signal.h>

#include <fstream>

#include <gtest/gtest.h>

#include "storage/sqlite.hpp"
#include "support/child.hpp"
#include "support/temp_dir.hpp"

namespace tankwright {
namespace {

using namespace std::chrono_literals;

TEST(Lifecycle, HelpCreatesNothing) {
  test::TempDir dir;
  test::Child child(TANKWRIGHT_BINARY, {"-help", "-dbpath", "db"}, dir.path());
  EXPECT_EQ(child.wait(10s), 0);
  EXPECT_TRUE(child.stderr_text().starts_with("tankwright - Gas Analyzer Monitor\n"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "db"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tankwright.db"));
}

TEST(Lifecycle, UnusableDatabaseEndsWithStatusTwoAndTheReason) {
  test::TempDir dir;
  std::ofstream(dir.path() / "tankwright.db") << std::string(4096, 'x');
  test::Child child(TANKWRIGHT_BINARY, {"-dbpath="}, dir.path());
  EXPECT_EQ(child.wait(10s), 2);
  EXPECT_EQ(child.stderr_text(), "file is not a database\n");
}

// SIGTERM or SIGINT ends the program in order: database closed, status 0.
TEST(Lifecycle, SignalsStopTheProgramWithStatusZero) {
  for (const int sig : {SIGTERM, SIGINT}) {
    test::TempDir dir;
    test::Child child(TANKWRIGHT_BINARY, {"-dbpath", "data", "-port", "0"}, dir.path());
    const auto db = dir.path() / "data" / "tankwright.db";
    // The schema and default rows exist once the database is open.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(db) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);
    child.signal(sig);
    EXPECT_EQ(child.wait(10s), 0) << child.stderr_text();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "tankwright.db-journal"));

    auto check = storage::sqlite::Database::open(db.string());
    ASSERT_TRUE(check);
    auto rows = check->prepare("PRAGMA integrity_check");
    ASSERT_TRUE(rows && rows->step().value_or(false));
    EXPECT_EQ(rows->column_text(0), "ok");
  }
}

}  // namespace
}  // namespace tankwright
