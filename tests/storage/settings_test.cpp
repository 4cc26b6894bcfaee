/*
 * Covers how settings are read from and saved to their key and value rows. Numbers are stored as
 * text and parsed leniently, and label sizes that give no positive number are replaced by defaults
 * on reading, not on saving. A save updates existing rows and adds none, and it takes effect as a
 * whole or not at all.
 */
#include "database_fixture.hpp"

namespace tankwright::storage {
namespace {

using SettingsTest = DatabaseTest;

// Leading spaces and tabs are skipped, but a line break before the number gives 0. Digits are read
// up to the first other character. A value outside 32 bits gives 0 and is not clamped: -2147483648
// still fits, -2147483649 does not.
TEST(ParseInt, ReadsLikeScanfDecimal) {
  const struct {
    std::string_view text;
    std::int32_t value;
  } cases[] = {
      {"62", 62},   {" 42", 42},  {"42mm", 42},  {"+7", 7},          {"-5", -5},     {"\t 8", 8},
      {"abc", 0},   {"", 0},      {"\n42", 0},   {" \n42", 0},       {"-", 0},       {"2147483647", 2147483647},
      {"2147483648", 0},          {"-2147483648", -2147483648},     {"-2147483649", 0}, {"99999999999999999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(SettingsTest, FreshDatabaseHasTheDefaults) {
  auto [settings, failure] = store->settings().GetSettings();
  EXPECT_FALSE(failure);
  EXPECT_EQ(settings, (Settings{"de", "/dev/ttyACM0", "", "", 100, 160, ""}));
}

TEST_F(SettingsTest, LabelSizesFallBackOnlyForRowsWithoutAPositiveNumber) {
  const struct {
    const char* stored;
    std::int32_t width;
  } cases[] = {{"abc", 100}, {"0", 100}, {"-5", 100}, {"\n42", 100}, {" 42", 42}, {"42mm", 42}, {"3000000000", 100}};
  for (const auto& c : cases) {
    sql(std::string("UPDATE settings SET value = '") + c.stored + "' WHERE key = 'label_width'");
    EXPECT_EQ(store->settings().GetSettings().first.LabelWidth, c.width) << c.stored;
  }
  sql("UPDATE settings SET value = '' WHERE key = 'label_height'");
  EXPECT_EQ(store->settings().GetSettings().first.LabelHeight, 160);
  sql("DELETE FROM settings WHERE key = 'label_width'");
  // The fallback needs a row to work on; with the row gone the width stays 0.
  EXPECT_EQ(store->settings().GetSettings().first.LabelWidth, 0);
}

TEST_F(SettingsTest, SaveWritesEveryKeyAndSkipsMissingRows) {
  sql("DELETE FROM settings WHERE key = 'printer'");
  const Settings saved{"en", "/dev/ttyACM1", "Zebra", "Dive & Co <3>", 62, -1, "Ann"};
  ASSERT_TRUE(store->SaveSettings(saved));
  EXPECT_EQ(query("SELECT value FROM settings WHERE key = 'label_height'"), "-1");
  EXPECT_EQ(query("SELECT count(*) FROM settings WHERE key = 'printer'"), "0");
  auto [read, failure] = store->settings().GetSettings();
  EXPECT_FALSE(failure);
  // The printer had no row to update, so its name is lost and reads as empty. The height was
  // stored as -1 but reads as the default 160.
  EXPECT_EQ(read, (Settings{"en", "/dev/ttyACM1", "", "Dive & Co <3>", 62, 160, "Ann"}));
}

TEST_F(SettingsTest, AFailingUpdateRollsBackTheWholeSave) {
  // ABORT undoes only the failing statement and leaves the transaction open, so the keys updated
  // before it go back only if the save itself rolls back.
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.key = 'label_width' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto saved = store->SaveSettings(Settings{"en", "/dev/x", "P", "F", 50, 60, "B"});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message(), "refused");
  EXPECT_EQ(store->settings().GetSettings().first, (Settings{"de", "/dev/ttyACM0", "", "", 100, 160, ""}));
  // The connection is usable again afterwards.
  sql("DROP TRIGGER refuse");
  // SQLite refuses to begin a transaction inside another, so this would fail if the refused save
  // had left its own open.
  EXPECT_TRUE(store->SaveSettings(Settings{"en", "/dev/x", "P", "F", 50, 60, "B"}));
  EXPECT_EQ(store->settings().GetSettings().first.Language, "en");
}

}  // namespace
}  // namespace tankwright::storage
