/*
 * Makes a uniquely named directory and remembers its path for the cleanup.
 */
#include "support/scratch_dir.hpp"

#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace tankwright::bench {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tankwright-bench-XXXXXX").string();
  // mkdtemp writes the final name over the X's in pattern itself.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tankwright::bench
