#pragma once

#include <cstdint>
#include <memory>

#include "base/error.hpp"
#include "storage/storage.hpp"

namespace tankwright::web::backup {

// A copy of the database, open for reading; its file has no name any more,
// so the copy is gone as soon as the last reader lets go, however the
// download ends.
class CopyFile {
 public:
  // Owns fd from here on.
  explicit CopyFile(int fd) : fd_(fd) {}
  ~CopyFile();
  CopyFile(const CopyFile&) = delete;
  CopyFile& operator=(const CopyFile&) = delete;

  // The file's size once the copy is complete.
  base::Result<std::uint64_t> size() const;
  // Appends up to max bytes; false at the end of the file.
  base::Result<bool> read(std::string& out, std::size_t max);

 private:
  int fd_;
};

// Copies the database into a private (0600) temporary file in TMPDIR (or
// /tmp), removed again on every way out.
base::Result<std::unique_ptr<CopyFile>> takeCopy(storage::Storage& store);

}  // namespace tankwright::web::backup
