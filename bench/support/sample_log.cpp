/*
 * Generates reproducible sample data for the benchmarks straight through SQLite, with no program
 * logic beyond the schema. fillLog comes first, because its saver creates the tables that the
 * other writers open by the same file name. linkFills then needs both the log and the rows of
 * fillRegister, while signEntries needs the log alone. Each function opens the database itself and
 * hands back the first error it meets, so nothing is shared between calls but the file and the
 * name tables.
 */
#include "support/sample_log.hpp"

#include <array>
#include <cmath>
#include <random>
#include <string_view>

#include <fmt/format.h>

#include "storage/measurement.hpp"
#include "storage/saver.hpp"
#include "storage/sqlite.hpp"

namespace tankwright::bench {

namespace {

constexpr std::array<std::string_view, 6> blenders = {
    "Anna Berger", "Jonas Keller", "Mia Mustermann", "Lukas Weber", "Sophie Braun", "Ben Fischer",
};
// Position matters here: registerOwner indexes this table by cylinder number, so reordering or
// resizing it changes who owns which cylinder and how many rows a search for an owner finds.
constexpr std::array<std::string_view, 10> customers = {
    "Tauchschule Nord", "Müller",      "Peter Schmidt", "Laura Hoffmann", "Dive Center Süd",
    "Felix Wagner",     "Emma Schulz", "Noah Becker",   "Hannah Koch",    "Paul Richter",
};

// Opens no transaction of its own; fillLog wraps the call in one.
base::Result<> insertEntries(storage::sqlite::Database& db, int count) {
  auto insert = db.prepare(
      "INSERT INTO measurements (timestamp, oxygen, helium, temperature, pressure, tank_pressure, mod, "
      "blender, customer) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert) return std::unexpected(insert.error());
  // The fixed seed makes runs repeatable. All columns draw from this one generator in bind order,
  // so adding, dropping or moving a draw changes every value after it.
  std::mt19937 random(20240501);
  std::uniform_real_distribution<float> oxygen(21, 40), helium(0, 45), temperature(15, 30), pressure(980, 1030);
  std::uniform_int_distribution<int> tank(150, 300), mod(6, 60);
  constexpr std::int64_t start = 1600000000;
  for (int i = 0; i < count; ++i) {
    insert->bind(0, start + std::int64_t{i} * 60);
    insert->bind(1, static_cast<double>(record::round(oxygen(random))));
    insert->bind(2, static_cast<double>(record::round(helium(random))));
    insert->bind(3, static_cast<double>(record::round(temperature(random))));
    insert->bind(4, static_cast<double>(record::round(pressure(random))));
    insert->bind(5, std::int64_t{tank(random)});
    insert->bind(6, std::int64_t{mod(random)});
    insert->bind(7, blenders[random() % blenders.size()]);
    insert->bind(8, customers[random() % customers.size()]);
    if (auto done = insert->step(); !done) return std::unexpected(done.error());
    // SQLite wants a statement reset before it takes new bindings and runs again.
    if (auto reset = insert->reset(); !reset) return reset;
  }
  return {};
}

}  // namespace

// Pads to at least five digits: 4711 gives SN-04711, while 100000 gives SN-100000.
std::string registerSerial(int i) { return fmt::format("SN-{:05}", i); }

// Cylinder 8 gets the ninth name, and cylinder 10 wraps round to the first. The view points at a
// string literal, so it stays valid.
std::string_view registerOwner(int i) { return customers[static_cast<std::size_t>(i) % customers.size()]; }

base::Result<> fillRegister(const std::filesystem::path& dir, int count) {
  auto db = storage::sqlite::Database::open((dir / "tankwright.db").string());
  if (!db) return std::unexpected(db.error());
  if (auto begun = db->exec("BEGIN"); !begun) return begun;
  {
    // The inner scope destroys the statement before the commit and the close.
    auto insert = db->prepare(
        "INSERT INTO cylinders (serial, owner, capacity, working_pressure, material, hydro_due, inspection_due, "
        "oxygen_clean_since, notes, retired, created, changed) VALUES (?, ?, 12.0, 232, 'steel', ?, ?, '', '', 0, "
        "1600000000, 1600000000)");
    if (!insert) return std::unexpected(insert.error());
    for (int i = 1; i <= count; ++i) {
      insert->bind(0, registerSerial(i));
      insert->bind(1, registerOwner(i));
      // These are the same numbers for which registerOwner picks index 0, so all overdue cylinders
      // belong to one owner.
      insert->bind(2, i % 10 == 0 ? "2020-01" : "2031-06");
      insert->bind(3, "2028-03");
      if (auto done = insert->step(); !done) return std::unexpected(done.error());
      if (auto reset = insert->reset(); !reset) return reset;
    }
  }
  if (auto committed = db->exec("COMMIT"); !committed) return committed;
  return db->close();
}

base::Result<> linkFills(const std::filesystem::path& dir, int cylinders) {
  auto db = storage::sqlite::Database::open((dir / "tankwright.db").string());
  if (!db) return std::unexpected(db.error());
  {
    // With 10000 cylinders, entry 10000 goes to cylinder 10000 and entry 10001 to cylinder 1
    // again. The inner join drops an entry whose computed cylinder isn't in the register.
    auto insert = db->prepare(
        "INSERT INTO fill_cylinders (measurement_id, cylinder_id, findings, serial, owner, working_pressure) "
        "SELECT m.id, c.id, '', c.serial, c.owner, c.working_pressure FROM measurements m "
        "JOIN cylinders c ON c.id = (m.id - 1) % ? + 1");
    if (!insert) return std::unexpected(insert.error());
    insert->bind(0, std::int64_t{cylinders});
    if (auto done = insert->step(); !done) return std::unexpected(done.error());
  }
  return db->close();
}

base::Result<> signEntries(const std::filesystem::path& dir, int count) {
  // A signature's path as the sign dialog's strokes come out in the box.
  std::string path;
  // Each stroke starts with M, its second point with L, and later points follow after a space as a
  // continued line: "M20.0 50.0L22.3 69.3 24.6 79.6".
  for (int stroke = 0; stroke < 4; ++stroke) {
    for (int i = 0; i < 25; ++i) {
      fmt::format_to(std::back_inserter(path), "{}{:.1f} {:.1f}", i == 0 ? "M" : (i == 1 ? "L" : " "),
                     20 + stroke * 65 + i * 2.3, 50 + 30 * std::sin(i * 0.7 + stroke));
    }
  }
  auto db = storage::sqlite::Database::open((dir / "tankwright.db").string());
  if (!db) return std::unexpected(db.error());
  {
    // The name repeats every 97 entries, from Diver 0 to Diver 96.
    auto insert = db->prepare(
        "INSERT INTO signatures SELECT id, 'Diver ' || (id % 97), '', timestamp + 120, timestamp, oxygen, helium, "
        "mod, tank_pressure, '', 0 FROM measurements WHERE id <= ?");
    if (!insert) return std::unexpected(insert.error());
    insert->bind(0, std::int64_t{count});
    if (auto done = insert->step(); !done) return std::unexpected(done.error());
    // Runs after the signatures are in, since it takes its ids from them; every one gets the same
    // path.
    auto drawings = db->prepare("INSERT INTO signature_drawings SELECT measurement_id, ? FROM signatures");
    if (!drawings) return std::unexpected(drawings.error());
    drawings->bind(0, path);
    if (auto done = drawings->step(); !done) return std::unexpected(done.error());
  }
  return db->close();
}

// The range is half open: first 10001 and count 500 end at SN-10500. Unlike in fillRegister, every
// tenth row has the same hydro date as the rest.
std::string registerCsv(int first, int count) {
  std::string csv = "Serial,Owner,Capacity l,Working pressure bar,Material,Hydro due,Inspection due\r\n";
  for (int i = first; i < first + count; ++i) {
    fmt::format_to(std::back_inserter(csv), "{},{},12.0,232,steel,2031-06,2028-03\r\n", registerSerial(i),
                   registerOwner(i));
  }
  return csv;
}

base::Result<> fillLog(const std::filesystem::path& dir, int count) {
  const std::string file = (dir / "tankwright.db").string();
  // The program's own schema and defaults first.
  {
    // The saver is closed before the file is opened a second time for the bulk insert.
    auto saver = storage::NewSaver(file);
    if (!saver) return std::unexpected(saver.error());
    if (auto closed = (*saver)->Close(); !closed) return closed;
  }
  auto db = storage::sqlite::Database::open(file);
  if (!db) return std::unexpected(db.error());
  // One transaction: a commit per entry would take minutes.
  if (auto begun = db->exec("BEGIN"); !begun) return begun;
  if (auto inserted = insertEntries(*db, count); !inserted) return inserted;
  if (auto committed = db->exec("COMMIT"); !committed) return committed;
  return db->close();
}

}  // namespace tankwright::bench
