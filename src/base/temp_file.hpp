#pragma once

#include <string>

namespace tankwright::base {

// The folder for temporary files: $TMPDIR when it is set and not empty,
// else /tmp.
std::string tempDirectory();

// Removes the file's name when it goes out of scope, whichever way the scope
// ends; a descriptor still open keeps the bytes.
class RemoveOnExit {
 public:
  explicit RemoveOnExit(std::string path) : path_(std::move(path)) {}
  ~RemoveOnExit();
  RemoveOnExit(const RemoveOnExit&) = delete;
  RemoveOnExit& operator=(const RemoveOnExit&) = delete;

 private:
  std::string path_;
};

}  // namespace tankwright::base
