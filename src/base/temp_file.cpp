/*
 * Picks the folder for temporary files and unlinks a file by its path at scope end, ignoring any
 * failure.
 */
#include "base/temp_file.hpp"

#include <cstdlib>

#include <unistd.h>

namespace tankwright::base {

std::string tempDirectory() {
  const char* fromEnvironment = std::getenv("TMPDIR");
  return fromEnvironment && *fromEnvironment ? fromEnvironment : "/tmp";
}

RemoveOnExit::~RemoveOnExit() { ::unlink(path_.c_str()); }

}  // namespace tankwright::base
