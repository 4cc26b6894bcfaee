#include <chrono>
#include <mutex>
#include <thread>

#include <sqlite3.h>

#include "storage/saver.hpp"

namespace tankwright::storage {

namespace {

using namespace std::chrono_literals;

// Pages copied per step while holding mu: 128 pages of 4 KiB take well under
// a millisecond, so a save that arrives meanwhile hardly waits.
constexpr int pages_per_step = 128;
// Time left between steps for the saves that queued up on mu (a std::mutex
// is not fair: without a pause the copy would take it straight back).
constexpr auto pause_between_steps = 1ms;
// Another program may hold the file locked for a while; not for ever.
constexpr auto busy_limit = 5s;

// Finishing touches the source connection too, so it happens under mu.
struct BackupFinisher {
  std::mutex* mu;
  void operator()(sqlite3_backup* backup) const noexcept {
    std::lock_guard lock(*mu);
    sqlite3_backup_finish(backup);
  }
};

base::Error destination_error(sqlite::Database& dest) { return base::Error(sqlite3_errmsg(dest.handle())); }

}  // namespace

// SQLite's online backup: the copy is taken page by page, with mu held for
// one step at a time only. Saves made through our own connection between
// steps are carried into the copy by SQLite itself, so the file is a
// consistent picture of the database as it was when the last step ended.
base::Result<> Saver::Backup(const std::string& path) {
  auto dest = sqlite::Database::open(path);
  if (!dest) return std::unexpected(dest.error());

  std::unique_ptr<sqlite3_backup, BackupFinisher> backup(nullptr, BackupFinisher{&mu});
  {
    std::lock_guard lock(mu);
    if (db.handle() == nullptr) return base::fail("database is closed");
    backup.reset(sqlite3_backup_init(dest->handle(), "main", db.handle(), "main"));
  }
  if (!backup) return std::unexpected(destination_error(*dest));

  auto busy_since = std::chrono::steady_clock::time_point::max();
  while (true) {
    int rc = SQLITE_OK;
    {
      std::lock_guard lock(mu);
      rc = sqlite3_backup_step(backup.get(), pages_per_step);
    }
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      const auto now = std::chrono::steady_clock::now();
      busy_since = std::min(busy_since, now);
      if (now - busy_since > busy_limit) return base::fail(sqlite3_errstr(rc));
    } else if (rc != SQLITE_OK) {
      return base::fail(sqlite3_errstr(rc));
    } else {
      busy_since = std::chrono::steady_clock::time_point::max();
    }
    std::this_thread::sleep_for(pause_between_steps);
  }
  int finished = SQLITE_OK;
  {
    std::lock_guard lock(mu);
    finished = sqlite3_backup_finish(backup.release());
    // Every page of the file went through this connection's cache; it need
    // not keep them.
    db.release_memory();
  }
  if (finished != SQLITE_OK) return std::unexpected(destination_error(*dest));
  return dest->close();
}

}  // namespace tankwright::storage
