#include "storage/sqlite.hpp"

#include <cctype>
#include <cstring>
#include <utility>

#include <sqlite3.h>

namespace tankwright::storage::sqlite {

namespace {

// SQLite's message, with the operating system's reason where there is one
// ("unable to open database file: permission denied").
base::Error last_error(sqlite3* db, int code) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  const int system_errno = db != nullptr ? sqlite3_system_errno(db) : 0;
  if (system_errno != 0 && (code & 0xFF) == SQLITE_CANTOPEN) {
    std::string reason = std::strerror(system_errno);
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
    text += ": " + reason;
  }
  return base::Error(std::move(text));
}

// Made once, before SQLite starts up with the first connection. By default
// each connection sets up a block of twenty page buffers when it first
// reads; here pages are taken from the heap one by one as they are read.
// The program reads a handful at start-up, so an idle program holds those
// instead of the whole block (about 70 KiB less resident memory); once a
// list has filled the cache, both ways recycle the same buffers.
void configureLibrary() {
  static const int configured = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
  (void)configured;
}

}  // namespace

void Database::Closer::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

base::Result<Database> Database::open(const std::string& path) {
  configureLibrary();
  sqlite3* raw = nullptr;
  // No mutex of SQLite's own: whoever owns the connection serialises its use
  // (the Saver's lock), and SQLite's would be taken on every call.
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  Database db(raw);
  if (rc != SQLITE_OK) return std::unexpected(last_error(raw, rc));
  sqlite3_extended_result_codes(raw, 1);
  return db;
}

base::Result<> Database::exec(std::string_view sql) {
  auto stmt = prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

base::Result<Statement> Database::prepare(std::string_view sql) {
  if (!db_) return base::fail("database is closed");
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  Statement stmt(db_.get(), raw);
  if (rc != SQLITE_OK) return std::unexpected(last_error(db_.get(), rc));
  return stmt;
}

base::Result<Statement> Database::prepare_kept(const std::string& sql) {
  if (!db_) return base::fail("database is closed");
  if (const auto found = kept_->idle.find(sql); found != kept_->idle.end()) {
    sqlite3_stmt* raw = found->second;
    kept_->idle.erase(found);
    return Statement(db_.get(), raw, Statement::Finalizer{kept_, sql});
  }
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &raw, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::unexpected(last_error(db_.get(), rc));
  }
  return Statement(db_.get(), raw, Statement::Finalizer{kept_, sql});
}

std::int64_t Database::last_insert_rowid() { return sqlite3_last_insert_rowid(db_.get()); }

std::int64_t Database::changes() { return sqlite3_changes64(db_.get()); }

base::Result<Transaction> Transaction::begin(Database& db) {
  if (auto begun = db.exec("BEGIN"); !begun) return std::unexpected(begun.error());
  return Transaction(&db);
}

Transaction::~Transaction() {
  // The failure that ended the transaction is the one that matters; a
  // failing rollback adds nothing.
  if (db_ != nullptr) (void)db_->exec("ROLLBACK");
}

base::Result<> Transaction::commit() {
  auto done = db_->exec("COMMIT");
  if (done) db_ = nullptr;
  return done;
}

void Database::Kept::finalizeAll() noexcept {
  for (const auto& [sql, stmt] : idle) sqlite3_finalize(stmt);
  idle.clear();
}

base::Result<> Database::close() {
  if (!db_) return {};
  kept_->finalizeAll();
  const int rc = sqlite3_close(db_.get());
  if (rc != SQLITE_OK) return std::unexpected(last_error(db_.get(), rc));
  db_.release();
  return {};
}

std::uint32_t Database::data_version() {
  unsigned int version = 0;
  sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
  return version;
}

void Database::release_memory() { sqlite3_db_release_memory(db_.get()); }

void Statement::Finalizer::operator()(sqlite3_stmt* stmt) const noexcept {
  const auto kept = keeper.lock();
  // A kept statement goes back unless its database is gone or a copy went
  // back first; anything else is finalized.
  if (kept && !kept->idle.contains(sql)) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    kept->idle.emplace(sql, stmt);
    return;
  }
  sqlite3_finalize(stmt);
}

void Statement::bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_.get(), index + 1, value); }

void Statement::bind(int index, double value) { sqlite3_bind_double(stmt_.get(), index + 1, value); }

void Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text64(stmt_.get(), index + 1, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

base::Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  step_failed_ = true;
  return std::unexpected(last_error(db_, rc));
}

base::Result<> Statement::reset() {
  const int rc = sqlite3_reset(stmt_.get());
  const bool reported = std::exchange(step_failed_, false);
  if (rc != SQLITE_OK && !reported) return std::unexpected(last_error(db_, rc));
  return {};
}

ColumnType Statement::column_type(int index) const {
  switch (sqlite3_column_type(stmt_.get(), index)) {
    case SQLITE_INTEGER: return ColumnType::integer;
    case SQLITE_FLOAT: return ColumnType::real;
    case SQLITE_TEXT: return ColumnType::text;
    case SQLITE_BLOB: return ColumnType::blob;
    default: return ColumnType::null;
  }
}

std::string_view Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_.get(), index);
  return name != nullptr ? name : "";
}

std::int64_t Statement::column_int64(int index) const { return sqlite3_column_int64(stmt_.get(), index); }

double Statement::column_double(int index) const { return sqlite3_column_double(stmt_.get(), index); }

std::string_view Statement::column_text(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), index));
  const int size = sqlite3_column_bytes(stmt_.get(), index);
  return text != nullptr ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
}

}  // namespace tankwright::storage::sqlite
