/*
 * Holds the log silencing and the failure exit that the fuzz targets share.
 */
#include "fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>

#include <spdlog/logger.h>

#include "base/logger.hpp"

namespace tankwright::fuzz {

// Without sinks the logger has nowhere to write.
void quietLog() { base::logger().sinks().clear(); }

void fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
  std::abort();
}

}  // namespace tankwright::fuzz
