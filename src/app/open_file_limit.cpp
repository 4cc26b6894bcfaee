#include "app/open_file_limit.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "base/logger.hpp"

namespace tankwright::app {

void raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    base::log("cannot raise the open-file limit: {}", std::strerror(errno));
    return;
  }
  // Already there, as under the service unit: no call that its system-call
  // filter would refuse.
  if (limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) base::log("cannot raise the open-file limit: {}", std::strerror(errno));
}

}  // namespace tankwright::app
