#include "storage/saver.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/logger.hpp"
#include "cylinders/serial.hpp"
#include "storage/sql_functions.hpp"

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

// Tables beside the fill book's own, added step by step: a file at version
// N has had the steps before N. Each step runs in one transaction with the
// version it brings.
constexpr std::string_view create_cylinders =
    "CREATE TABLE IF NOT EXISTS cylinders ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "serial TEXT NOT NULL UNIQUE COLLATE NOCASE, "
    "owner TEXT NOT NULL, "
    "capacity REAL NOT NULL, "
    "working_pressure INTEGER NOT NULL, "
    "material TEXT NOT NULL, "
    "hydro_due TEXT NOT NULL, "
    "inspection_due TEXT NOT NULL, "
    "oxygen_clean_since TEXT NOT NULL, "
    "notes TEXT NOT NULL, "
    "retired INTEGER NOT NULL, "
    "created INTEGER NOT NULL, "
    "changed INTEGER NOT NULL)";

// The cylinder an entry was filled into and the findings at the fill.
constexpr std::string_view create_fill_cylinders =
    "CREATE TABLE IF NOT EXISTS fill_cylinders ("
    "measurement_id INTEGER PRIMARY KEY REFERENCES measurements(id), "
    "cylinder_id INTEGER NOT NULL REFERENCES cylinders(id), "
    "findings TEXT NOT NULL)";

constexpr std::string_view create_cylinder_rules =
    "CREATE TABLE IF NOT EXISTS cylinder_rules ("
    "id INTEGER PRIMARY KEY CHECK (id = 1), "
    "hydro_months INTEGER NOT NULL, "
    "inspection_months INTEGER NOT NULL, "
    "oxygen_clean_months INTEGER NOT NULL, "
    "oxygen_threshold REAL NOT NULL, "
    "due_soon_days INTEGER NOT NULL)";

// A versioned step: its statements, then what SQL alone cannot do.
struct Step {
  std::vector<std::string_view> statements;
  base::Result<> (*then)(sqlite::Database&) = nullptr;
};

base::Result<> keyAndStampFills(sqlite::Database& db);

const std::vector<Step> versioned_steps = {
    {{
        create_cylinders,
        create_fill_cylinders,
        "CREATE INDEX IF NOT EXISTS idx_fill_cylinders_cylinder ON fill_cylinders(cylinder_id)",
        create_cylinder_rules,
        "INSERT OR IGNORE INTO cylinder_rules VALUES (1, 60, 30, 12, 40.0, 30)",
    }},
    {{
        // The diver's signature, with the entry's values as confirmed, and
        // the last correction before it (changes after it are marked). The
        // drawing has a table of its own: lists and exports that show who
        // signed then read small rows.
        "CREATE TABLE IF NOT EXISTS signatures ("
        "measurement_id INTEGER PRIMARY KEY REFERENCES measurements(id), "
        "name TEXT NOT NULL, certification TEXT NOT NULL, signed_at INTEGER NOT NULL, "
        "timestamp INTEGER NOT NULL, oxygen REAL NOT NULL, helium REAL NOT NULL, mod INTEGER NOT NULL, "
        "tank_pressure INTEGER NOT NULL, cylinder TEXT NOT NULL, last_revision INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS signature_drawings ("
        "measurement_id INTEGER PRIMARY KEY REFERENCES signatures(measurement_id), path TEXT NOT NULL)",
        // Every correction that changed something, and its changes; values
        // keep their own type (no affinity), numbers as numbers.
        "CREATE TABLE IF NOT EXISTS revisions ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "measurement_id INTEGER NOT NULL REFERENCES measurements(id), "
        "time INTEGER NOT NULL, address TEXT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS idx_revisions_measurement ON revisions(measurement_id)",
        "CREATE TABLE IF NOT EXISTS revision_changes ("
        "revision_id INTEGER NOT NULL REFERENCES revisions(id), position INTEGER NOT NULL, field TEXT NOT NULL, "
        "old_value NOT NULL, new_value NOT NULL, PRIMARY KEY (revision_id, position))",
    }},
    {{
         // A fill keeps its cylinder as it was at the fill: serial, owner and
         // working pressure beside the findings.
         "ALTER TABLE fill_cylinders ADD COLUMN serial TEXT NOT NULL DEFAULT ''",
         "ALTER TABLE fill_cylinders ADD COLUMN owner TEXT NOT NULL DEFAULT ''",
         "ALTER TABLE fill_cylinders ADD COLUMN working_pressure INTEGER NOT NULL DEFAULT 0",
         // One cylinder, one serial: serials are compared by their key.
         "ALTER TABLE cylinders ADD COLUMN serial_key TEXT NOT NULL DEFAULT ''",
         "CREATE INDEX IF NOT EXISTS idx_cylinders_serial_key ON cylinders(serial_key)",
         // Every change of a cylinder, like the corrections of an entry.
         "CREATE TABLE IF NOT EXISTS cylinder_revisions ("
         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "cylinder_id INTEGER NOT NULL REFERENCES cylinders(id), "
         "time INTEGER NOT NULL, address TEXT NOT NULL)",
         "CREATE INDEX IF NOT EXISTS idx_cylinder_revisions_cylinder ON cylinder_revisions(cylinder_id)",
         "CREATE TABLE IF NOT EXISTS cylinder_revision_changes ("
         "revision_id INTEGER NOT NULL REFERENCES cylinder_revisions(id), position INTEGER NOT NULL, "
         "field TEXT NOT NULL, old_value NOT NULL, new_value NOT NULL, PRIMARY KEY (revision_id, position))",
     },
     keyAndStampFills},
};

// The fills linked before the step take the cylinder as the register holds it
// now, the nearest there is to the day of the fill; every serial gets its
// key. Serials that share a key were two cylinders before and stay two: they
// are named in the log for the shop to sort out.
base::Result<> keyAndStampFills(sqlite::Database& db) {
  auto stamped = db.exec(
      "UPDATE fill_cylinders SET serial = c.serial, owner = c.owner, working_pressure = c.working_pressure "
      "FROM cylinders c WHERE c.id = fill_cylinders.cylinder_id");
  if (!stamped) return stamped;
  if (const auto stampedFills = db.changes(); stampedFills > 0) {
    base::log("fill book: {} earlier fills keep their cylinder as the register holds it today", stampedFills);
  }

  auto rows = db.prepare("SELECT id, serial FROM cylinders ORDER BY id");
  if (!rows) return std::unexpected(rows.error());
  std::vector<std::pair<std::int64_t, std::string>> keys;
  std::map<std::string, std::vector<std::string>> serials;
  while (true) {
    auto row = rows->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto key = cylinders::serialKey(rows->column_text(1));
    serials[key].emplace_back(rows->column_text(1));
    keys.emplace_back(rows->column_int64(0), std::move(key));
  }
  auto update = db.prepare("UPDATE cylinders SET serial_key = ? WHERE id = ?");
  if (!update) return std::unexpected(update.error());
  for (const auto& [id, key] : keys) {
    update->bind(0, key);
    update->bind(1, id);
    if (auto done = update->step(); !done) return std::unexpected(done.error());
    if (auto reset = update->reset(); !reset) return reset;
  }
  for (const auto& [key, same] : serials) {
    if (same.size() > 1) base::log("register: serials {} are one serial number; all are kept", fmt::join(same, ", "));
  }
  return {};
}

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

base::Result<std::int64_t> schemaVersion(sqlite::Database& db) {
  auto version = db.prepare("PRAGMA user_version");
  if (!version) return std::unexpected(version.error());
  auto row = version->step();
  if (!row) return std::unexpected(row.error());
  return *row ? version->column_int64(0) : 0;
}

base::Result<> migrateVersions(sqlite::Database& db) {
  auto version = schemaVersion(db);
  if (!version) return std::unexpected(version.error());
  for (auto step = static_cast<std::size_t>(std::max<std::int64_t>(*version, 0)); step < versioned_steps.size();
       ++step) {
    auto transaction = sqlite::Transaction::begin(db);
    if (!transaction) return std::unexpected(transaction.error());
    for (const auto statement : versioned_steps[step].statements) {
      if (auto done = db.exec(statement); !done) return done;
    }
    if (const auto then = versioned_steps[step].then) {
      if (auto done = then(db); !done) return done;
    }
    if (auto done = db.exec(fmt::format("PRAGMA user_version = {}", step + 1)); !done) return done;
    if (auto done = transaction->commit(); !done) return done;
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
  if (auto done = addSqlFunctions(*db); !done) return std::unexpected(done.error());
  if (auto done = migrate(*db); !done) return std::unexpected(done.error());
  if (auto done = migrateVersions(*db); !done) return std::unexpected(done.error());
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
