/*
 * Makes the C++ serial key available to SQL through a C callback registered on the given
 * connection.
 */
#include "storage/sql_functions.hpp"

#include <string>
#include <string_view>

#include <sqlite3.h>

#include "cylinders/serial.hpp"

namespace tankwright::storage {

namespace {

void serialKey(sqlite3_context* context, int, sqlite3_value** values) {
  const auto* text = sqlite3_value_text(values[0]);
  if (text == nullptr) {
    sqlite3_result_null(context);
    return;
  }
  // The size is asked for after the text, because fetching the text may convert the value and
  // change its length.
  const std::string_view serial(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_value_bytes(values[0])));
  const std::string key = cylinders::serialKey(serial);
  // SQLITE_TRANSIENT makes SQLite copy the key, which is destroyed when this function returns.
  sqlite3_result_text(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

base::Result<> addSqlFunctions(sqlite::Database& db) {
  const int added = sqlite3_create_function_v2(db.handle(), "serial_key", 1,
                                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                               serialKey, nullptr, nullptr, nullptr);
  if (added != SQLITE_OK) return base::fail(sqlite3_errmsg(db.handle()));
  return {};
}

}  // namespace tankwright::storage
