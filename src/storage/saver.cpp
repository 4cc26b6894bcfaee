#include "storage/saver.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "base/logger.hpp"

namespace tankwright::storage {

namespace {

// The layout of these texts is kept in the file's schema table.
constexpr std::string_view create_measurements =
    "\n\t\tCREATE TABLE IF NOT EXISTS measurements (\n"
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
    "\t\t);\n\t";

constexpr std::string_view create_settings =
    "\n\t\tCREATE TABLE IF NOT EXISTS settings (\n"
    "\t\t\tkey TEXT PRIMARY KEY,\n"
    "\t\t\tvalue TEXT NOT NULL\n"
    "\t\t);\n\t";

constexpr std::array<std::string_view, 5> migrations = {
    create_measurements,
    create_settings,
    "CREATE INDEX IF NOT EXISTS idx_measurements_timestamp ON measurements(timestamp DESC)",
    "CREATE INDEX IF NOT EXISTS idx_measurements_search ON measurements(blender, customer)",
    "CREATE INDEX IF NOT EXISTS idx_settings ON settings(key)",
};

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> default_settings = {{
    {"language", "de"},
    {"serial_port", "/dev/ttyACM0"},
    {"printer", ""},
    {"printer_footer", ""},
    {"label_width", "100"},
    {"label_height", "160"},
    {"default_blender", ""},
}};

base::Result<> migrate(sqlite::Database& db) {
  for (const auto statement : migrations) {
    if (auto done = db.exec(statement); !done) return done;
  }
  return {};
}

base::Result<> ensureDefaultSettings(sqlite::Database& db) {
  auto insert = db.prepare("INSERT OR IGNORE INTO settings(key, value) VALUES(?, ?)");
  if (!insert) return std::unexpected(insert.error());
  for (const auto& [key, value] : default_settings) {
    insert->bind(0, key);
    insert->bind(1, value);
    if (auto done = insert->step(); !done) return std::unexpected(done.error());
    if (auto reset = insert->reset(); !reset) return reset;
  }
  return {};
}

}  // namespace

base::Result<std::unique_ptr<Saver>> NewSaver(const std::string& path) {
  auto db = sqlite::Database::open(path);
  if (!db) return std::unexpected(db.error());
  if (auto done = migrate(*db); !done) return std::unexpected(done.error());
  if (auto done = ensureDefaultSettings(*db); !done) return std::unexpected(done.error());
  return std::make_unique<Saver>(std::move(*db));
}

// Waits for a statement still at work (a request in progress during the
// wind-down), so the handle is never closed under it.
base::Result<> Saver::Close() {
  std::lock_guard lock(mu);
  return db.close();
}

void closeRows(sqlite::Statement& rows) {
  if (auto closed = rows.reset(); !closed) base::log("error closing rows: {}", closed.error());
}

}  // namespace tankwright::storage
