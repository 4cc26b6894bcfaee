#include "storage/sqlite.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tankwright::storage::sqlite {
namespace {

TEST(KeptStatements, ComeBackResetWithoutBindingsAndNeverTwiceAtOnce) {
  test::TempDir dir;
  auto db = Database::open((dir.path() / "kept.db").string());
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec("CREATE TABLE t (n INTEGER)"));
  ASSERT_TRUE(db->exec("INSERT INTO t VALUES (1), (2), (3)"));
  const std::string sql = "SELECT count(*) FROM t WHERE n >= ?";
  {
    auto first = db->prepare_kept(sql);
    ASSERT_TRUE(first);
    first->bind(0, std::int64_t{2});
    ASSERT_TRUE(first->step().value());
    EXPECT_EQ(first->column_int64(0), 2);
    // While the first is held (and mid-way through its rows), a second user
    // gets a statement of its own.
    auto second = db->prepare_kept(sql);
    ASSERT_TRUE(second);
    second->bind(0, std::int64_t{3});
    ASSERT_TRUE(second->step().value());
    EXPECT_EQ(second->column_int64(0), 1);
  }
  // Handed back reset and unbound: a NULL parameter matches nothing, and a
  // write by the connection is seen (no read left open by the old run).
  ASSERT_TRUE(db->exec("INSERT INTO t VALUES (4)"));
  {
    auto again = db->prepare_kept(sql);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->step().value());
    EXPECT_EQ(again->column_int64(0), 0);
    ASSERT_TRUE(again->reset());
    again->bind(0, std::int64_t{0});
    ASSERT_TRUE(again->step().value());
    EXPECT_EQ(again->column_int64(0), 4);
  }
  // Statements kept in store do not hold the database open.
  EXPECT_TRUE(db->close());
  EXPECT_FALSE(db->prepare_kept(sql));
}

}  // namespace
}  // namespace tankwright::storage::sqlite
