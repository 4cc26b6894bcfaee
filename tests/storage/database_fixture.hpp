#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "storage/sqlite.hpp"
#include "storage/storage.hpp"
#include "support/temp_dir.hpp"

namespace tankwright::storage {

// A real database file in a fresh directory, opened the way the program
// opens it, plus a second connection for looking at (or tampering with) the
// file behind the program's back.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string db_file() const { return (dir.path() / "tankwright.db").string(); }
  // Opens the store again, as a restart of the program would.
  void reopen();
  // Runs SQL on a separate connection; fails the test on error.
  void sql(const std::string& statement);
  // The first column of the first row of a query on a separate connection, as text.
  std::string query(const std::string& statement);

  boost::asio::io_context io;
  test::TempDir dir;
  std::unique_ptr<Storage> store;
};

// The same, with a second connection that stays open all along, like a
// second program working on the same file.
class SecondConnectionTest : public DatabaseTest {
 protected:
  void SetUp() override;
  // Runs SQL on the second connection; fails the test on error.
  void elsewhere(const std::string& statement);

  std::optional<sqlite::Database> other;
};

// A log entry that passes every check, at timestamp, by blender for customer.
Measurement entry(std::int64_t timestamp, std::string blender, std::string customer = "");

}  // namespace tankwright::storage
