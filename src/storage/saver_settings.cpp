/*
 * Loads and saves the program's settings as rows of key and text in the settings table, holding
 * the Saver's lock throughout. Loading passes the rows through store, which turns text into the
 * matching field; saving turns the fields back into text and updates the rows inside one
 * transaction. The key list ties the two together: the number of placeholders in the query and the
 * order of the values written must both agree with it.
 */
#include <array>
#include <string>

#include "storage/row_reader.hpp"
#include "storage/saver.hpp"

namespace tankwright::storage {

namespace {

// Keys in the order of the query parameters and of the writes.
constexpr std::array<std::string_view, 7> setting_keys = {
    "language", "serial_port", "printer", "printer_footer", "label_width", "label_height", "default_blender",
};

void store(Settings& settings, std::string_view key, std::string value) {
  if (key == "language") {
    settings.Language = std::move(value);
  } else if (key == "serial_port") {
    settings.SerialPort = std::move(value);
  } else if (key == "printer") {
    settings.Printer = std::move(value);
  } else if (key == "printer_footer") {
    settings.PrinterFooter = std::move(value);
  } else if (key == "label_width") {
    const auto width = parseInt(value);
    // Text that gives no positive number falls back to the default: "62" gives 62, while "0", "-5"
    // and "abc" give 100.
    settings.LabelWidth = width > 0 ? width : 100;
  } else if (key == "label_height") {
    const auto height = parseInt(value);
    settings.LabelHeight = height > 0 ? height : 160;
  } else if (key == "default_blender") {
    settings.DefaultBlender = std::move(value);
  }
}

}  // namespace

std::pair<Settings, std::optional<base::Error>> Saver::GetSettings() {
  std::lock_guard lock(mu);
  Settings settings;
  auto rows = db.prepare_kept("SELECT key, value FROM settings WHERE key IN (?, ?, ?, ?, ?, ?, ?)");
  if (!rows) return {settings, rows.error()};
  for (std::size_t i = 0; i < setting_keys.size(); ++i) rows->bind(static_cast<int>(i), setting_keys[i]);
  std::optional<base::Error> failure;
  while (true) {
    auto row = rows->step();
    if (!row) {
      failure = row.error();
      break;
    }
    if (!*row) break;
    auto key = readText(*rows, 0);
    // A key that cannot be read hands its error on as the value's, so the check below covers both
    // columns.
    auto value = key ? readText(*rows, 1) : std::unexpected(key.error());
    if (!value) {
      failure = value.error();
      break;
    }
    store(settings, *key, std::move(*value));
  }
  // Reached after a failure too; the settings read until then are returned beside the error.
  closeRows(*rows);
  return {settings, failure};
}

base::Result<> Saver::SaveSettings(const Settings& settings) {
  std::lock_guard lock(mu);
  auto transaction = sqlite::Transaction::begin(db);
  if (!transaction) return std::unexpected(transaction.error());
  const std::array<std::string, 7> values = {
      settings.Language,           settings.SerialPort,          settings.Printer,
      settings.PrinterFooter,      formatInt(settings.LabelWidth), formatInt(settings.LabelHeight),
      settings.DefaultBlender,
  };
  for (std::size_t i = 0; i < setting_keys.size(); ++i) {
    // Leaving here skips the commit, so the transaction's destructor rolls back the keys already
    // updated.
    if (auto saved = SaveSetting(setting_keys[i], values[i]); !saved) return saved;
  }
  return transaction->commit();
}

// Relies on SaveSettings for the lock and the transaction. It changes existing rows and adds none.
base::Result<> Saver::SaveSetting(std::string_view key, std::string_view value) {
  auto update = db.prepare_kept("UPDATE settings SET value = ? WHERE key = ?");
  if (!update) return std::unexpected(update.error());
  update->bind(0, value);
  update->bind(1, key);
  if (auto done = update->step(); !done) return std::unexpected(done.error());
  return {};
}

}  // namespace tankwright::storage
