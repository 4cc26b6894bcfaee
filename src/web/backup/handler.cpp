/*
 * Answers a download request with a fresh copy of the database. The copy is complete before the
 * response is built, so a failure up to then still becomes a plain 500. After that the response
 * carries a callback that reads the copy piece by piece, and the callback owns the file.
 */
#include "web/backup/handler.hpp"

#include <ctime>
#include <memory>

#include <fmt/format.h>

#include "base/logger.hpp"
#include "response/write_json.hpp"
#include "web/backup/copy_file.hpp"

namespace tankwright::web::backup {

namespace {

// Read from the copy and written to the client one piece at a time.
constexpr std::size_t piece_bytes = 64 * 1024;

// The details go to the log alone; the client gets a fixed text.
response::Response failed(const base::Error& error) {
  base::log("backup failed: {}", error);
  response::Response w;
  response::WriteJSON(w, 500, response::StatusResponse{"error", "backup failed"});
  return w;
}

// "tankwright-YYYYMMDD-HHMMSS.db" in local time.
std::string filename() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give "202401".
  return fmt::format("tankwright-{:04}{:02}{:02}-{:02}{:02}{:02}.db", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

response::Response Handler::HandleBackup(const request::Request& r) const {
  if (r.method != "GET") return response::Status(405);
  // Taken before the copy, so the name tells when the backup began, not when it was finished.
  const std::string name = filename();
  auto copy = takeCopy(*store);
  if (!copy) return failed(copy.error());
  // The size is fixed by now, since the copy is finished and nothing more is written to it.
  const auto size = (*copy)->size();
  if (!size) return failed(size.error());

  // Shared so that the callback can be copied; the file closes when the last copy of the callback
  // goes.
  std::shared_ptr<CopyFile> file = std::move(*copy);
  response::Response w;
  w.set_header("Content-Type", "application/vnd.sqlite3");
  w.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
  // A read error in mid-download is logged here and also passed on to whoever pulls the stream.
  w.stream = response::BodyStream{
      .next =
          [file](std::string& out) {
            auto more = file->read(out, piece_bytes);
            if (!more) base::log("backup failed: {}", more.error());
            return more;
          },
      .size = *size,
  };
  return w;
}

}  // namespace tankwright::web::backup
