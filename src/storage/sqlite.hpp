#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tankwright::storage::sqlite {

class Statement;

// An open SQLite connection. Errors carry SQLite's own text.
class Database {
 public:
  // Read-write, created when missing, no URI, no options.
  static base::Result<Database> open(const std::string& path);

  // Runs one statement that takes no parameters.
  base::Result<> exec(std::string_view sql);
  base::Result<Statement> prepare(std::string_view sql);
  // The same, for a statement that runs again and again: it is compiled
  // once and kept, and each Statement made from it hands it back, reset,
  // when it goes. One user at a time: while one holds it, a second prepare
  // of the same text compiles a copy that is not kept.
  base::Result<Statement> prepare_kept(const std::string& sql);
  // Closing twice, or a database that was never opened, is a success.
  base::Result<> close();

  // Changes whenever any connection commits a change to the file.
  std::uint32_t data_version();

  // Gives the connection's cached pages back to the heap.
  void release_memory();

  // The row id the last successful INSERT of this connection gave out.
  std::int64_t last_insert_rowid();
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes();

  sqlite3* handle() const noexcept { return db_.get(); }

 private:
  friend class Statement;
  struct Closer {
    void operator()(sqlite3* db) const noexcept;
  };
  // Statements kept by prepare_kept; shared with the Statements that hold
  // one of them, so that it outlives a move of the Database.
  struct Kept {
    std::unordered_map<std::string, sqlite3_stmt*> idle;
    void finalizeAll() noexcept;
    ~Kept() { finalizeAll(); }
  };
  explicit Database(sqlite3* db) : db_(db), kept_(std::make_shared<Kept>()) {}
  std::unique_ptr<sqlite3, Closer> db_;
  std::shared_ptr<Kept> kept_;
};

// One explicit transaction: begun when made, rolled back when it goes
// without commit(), so a write that fails half-way leaves nothing behind.
class Transaction {
 public:
  static base::Result<Transaction> begin(Database& db);
  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  base::Result<> commit();

 private:
  explicit Transaction(Database* db) : db_(db) {}
  Database* db_;
};

enum class ColumnType { integer, real, text, blob, null };

// A prepared statement. Parameters and columns count from 0.
class Statement {
 public:
  void bind(int index, std::int64_t value);
  void bind(int index, double value);
  void bind(int index, std::string_view text);

  // True while a row is available; false when the statement is done.
  base::Result<bool> step();
  // Readies the statement to run again. Reports the error of the last step
  // unless step() has already reported it.
  base::Result<> reset();

  ColumnType column_type(int index) const;
  std::string_view column_name(int index) const;
  std::int64_t column_int64(int index) const;
  double column_double(int index) const;
  std::string_view column_text(int index) const;

 private:
  friend class Database;
  // Finalizes the statement, or hands a kept one back to its keeper.
  struct Finalizer {
    std::weak_ptr<Database::Kept> keeper;
    std::string sql;
    void operator()(sqlite3_stmt* stmt) const noexcept;
  };
  Statement(sqlite3* db, sqlite3_stmt* stmt, Finalizer finalizer = {}) : db_(db), stmt_(stmt, std::move(finalizer)) {}
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
  bool step_failed_ = false;
};

}  // namespace tankwright::storage::sqlite
