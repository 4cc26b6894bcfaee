/*
 * Checks what opening a database directory does: it creates missing directories, tables, indexes
 * and default settings, leaves existing rows alone on a restart, and reports an unusable location
 * as an error. The schema is compared through SQLite's own catalogue, so the expected texts here
 * must change together with the statements that create it. Some tests open a further store at a
 * path of their own beside the fixture's.
 */
#include <fstream>

#include "database_fixture.hpp"
#include "support/entries.hpp"

namespace tankwright::storage {
namespace {

using SchemaTest = DatabaseTest;

TEST_F(SchemaTest, FirstStartCreatesDirectoryTablesIndexesAndDefaults) {
  test::TempDir parent;
  // The parent is a fresh directory, so opening has to create both levels.
  const auto nested = parent.path() / "a" / "b";
  auto opened = NewWithPath(nested.string(), io.get_executor());
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_TRUE(std::filesystem::is_regular_file(nested / "tankwright.db"));
  ASSERT_TRUE((*opened)->Close());

  // SQLite keeps the text of the definition, tabs and line breaks included, so even a change of
  // layout in the schema statement fails this comparison.
  EXPECT_EQ(query("SELECT sql FROM sqlite_master WHERE name = 'measurements'"),
            "CREATE TABLE measurements (\n"
            "\t\t\tid INTEGER PRIMARY KEY AUTOINCREMENT,\n"
            "\t\t\ttimestamp INTEGER NOT NULL,\n"
            "\t\t\toxygen REAL NOT NULL,\n"
            "\t\t\thelium REAL NOT NULL,\n"
            "\t\t\ttemperature REAL NOT NULL,\n"
            "\t\t\tpressure REAL NOT NULL,\n"
            "\t\t\ttank_pressure INTEGER DEFAULT 0,\n"
            "\t\t\tMod INTEGER DEFAULT 0,\n"
            "\t\t\tblender TEXT NOT NULL,\n"
            "\t\t\tcustomer TEXT NULL\n"
            "\t\t)");
  EXPECT_EQ(query("SELECT sql FROM sqlite_master WHERE name = 'settings'"),
            "CREATE TABLE settings (\n\t\t\tkey TEXT PRIMARY KEY,\n\t\t\tvalue TEXT NOT NULL\n\t\t)");
  // The name filter leaves out indexes SQLite makes itself, such as the one behind the text
  // primary key of settings. The inner ordering fixes the order of the joined names.
  EXPECT_EQ(query("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                  "WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name)"),
            "idx_cylinder_revisions_cylinder,idx_cylinders_serial_key,idx_fill_cylinders_cylinder,"
            "idx_measurements_search,idx_measurements_timestamp,idx_revisions_measurement,idx_settings");
  // Ordered by rowid, so the order in which the defaults are inserted is checked as well as their
  // values.
  EXPECT_EQ(query("SELECT group_concat(key || '=' || value, ',') FROM (SELECT * FROM settings ORDER BY rowid)"),
            "language=de,serial_port=/dev/ttyACM0,printer=,printer_footer=,label_width=100,label_height=160,"
            "default_blender=");
}

TEST_F(SchemaTest, EmptyDirectoryMeansCurrentDirectory) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto opened = NewWithPath("", io.get_executor());
  // The working directory belongs to the whole process. It is put back before the assertion,
  // because a failing one returns at once and would leave later tests in the temporary directory.
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "tankwright.db"));
}

TEST_F(SchemaTest, RestartKeepsRowsAndRestoresOnlyMissingDefaults) {
  // One default changed, one removed and one foreign key added, to tell restoring a missing row
  // from overwriting a present one.
  sql("UPDATE settings SET value = 'en' WHERE key = 'language'");
  sql("DELETE FROM settings WHERE key = 'label_height'");
  sql("INSERT INTO settings(key, value) VALUES('theme', 'dark')");
  reopen();
  EXPECT_EQ(query("SELECT value FROM settings WHERE key = 'language'"), "en");
  EXPECT_EQ(query("SELECT value FROM settings WHERE key = 'label_height'"), "160");
  EXPECT_EQ(query("SELECT value FROM settings WHERE key = 'theme'"), "dark");
  // The seven defaults and the added theme.
  EXPECT_EQ(query("SELECT count(*) FROM settings"), "8");
}

TEST_F(SchemaTest, IdsAreNeverGivenOutTwice) {
  Measurement m;
  m.Timestamp = 1;
  m.Blender = "Ann";
  ASSERT_TRUE(test::addEntry(*store, m));
  ASSERT_TRUE(test::addEntry(*store, m));
  // Removes the highest id. Without AUTOINCREMENT SQLite would take the largest id left plus one
  // and give out 2 again.
  sql("DELETE FROM measurements WHERE id = 2");
  ASSERT_TRUE(test::addEntry(*store, m));
  EXPECT_EQ(query("SELECT max(id) FROM measurements"), "3");
  // The column is declared as Mod; both spellings name it.
  sql("UPDATE measurements SET Mod = 33 WHERE id = 3");
  EXPECT_EQ(query("SELECT mod FROM measurements WHERE id = 3"), "33");
}

TEST(SchemaFailure, UnusableLocationsFailWithTheSystemsText) {
  boost::asio::io_context io;
  test::TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  auto under_file = NewWithPath((dir.path() / "file" / "db").string(), io.get_executor());
  ASSERT_FALSE(under_file);
  // The text names the file that stands in the way, not the directory asked for below it.
  EXPECT_EQ(under_file.error().message(), "mkdir " + (dir.path() / "file").string() + ": not a directory");

  const auto garbage = dir.path() / "garbage";
  std::filesystem::create_directory(garbage);
  // Long enough to be read as a database header but without SQLite's signature, so opening must
  // fail; the size check below shows that nothing was written to it.
  std::ofstream(garbage / "tankwright.db") << std::string(4096, 'x');
  auto not_db = NewWithPath(garbage.string(), io.get_executor());
  ASSERT_FALSE(not_db);
  EXPECT_EQ(not_db.error().message(), "file is not a database");
  // The file is left as it was.
  EXPECT_EQ(std::filesystem::file_size(garbage / "tankwright.db"), 4096u);
}

}  // namespace
}  // namespace tankwright::storage
