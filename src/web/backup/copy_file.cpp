/*
 * Makes a database copy that lives only as long as its descriptor. takeCopy creates an empty
 * temporary file, has the store fill it by path, then drops the name and hands out the open file.
 * The reader asks for the size and pulls pieces until read gives false; closing the descriptor
 * frees the bytes.
 */
#include "web/backup/copy_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/temp_file.hpp"

namespace tankwright::web::backup {

namespace {

// Reads errno, so it must come before any other call that could change it.
base::Error systemError(std::string_view what) { return base::Error(fmt::format("{}: {}", what, std::strerror(errno))); }

}  // namespace

CopyFile::~CopyFile() { ::close(fd_); }

base::Result<std::uint64_t> CopyFile::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return std::unexpected(systemError("stat backup file"));
  return static_cast<std::uint64_t>(info.st_size);
}

base::Result<bool> CopyFile::read(std::string& out, std::size_t max) {
  const auto start = out.size();
  // Makes room for the largest piece, then trims to what came: with 10 bytes in out, max 100 and
  // 40 read, out ends at 50. After an error it is back at 10.
  out.resize(start + max);
  while (true) {
    const ssize_t n = ::read(fd_, out.data() + start, max);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.resize(start);
      return std::unexpected(systemError("read backup"));
    }
    out.resize(start + static_cast<std::size_t>(n));
    // Zero bytes means the end of the file, so max must be above 0.
    return n > 0;
  }
}

base::Result<std::unique_ptr<CopyFile>> takeCopy(storage::Storage& store) {
  // mkostemp replaces the XXXXXX in place, so from then on path holds the real name that the
  // backup and the removal use.
  std::string path = base::tempDirectory() + "/tankwright_backup_XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return std::unexpected(systemError("create backup file"));
  auto file = std::make_unique<CopyFile>(fd);
  // The name goes whichever way the copy ends; the open descriptor keeps the
  // bytes for the download.
  const base::RemoveOnExit removal(path);
  if (auto copied = store.backups().Backup(path); !copied) return std::unexpected(copied.error());
  return file;
}

}  // namespace tankwright::web::backup
