#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

#include "load/loopback.hpp"

namespace tankwright::bench {

// A private nginx (one worker, no access log, long keep-alive) on a loopback
// port that answers one path with fixed bytes: the yardstick for what
// serving a small answer costs. Its configuration and logs live in dir.
// The constructor returns once nginx gives exactly answer's status, type and
// body; master and worker are stopped when the object dies.
class NginxServer {
 public:
  NginxServer(const std::string& binary, const std::filesystem::path& dir, unsigned short port,
              const std::string& target, const HttpAnswer& answer);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // The master and its workers, for their CPU time.
  std::vector<pid_t> processes() const;

 private:
  void stop();
  std::string errorLog() const;

  std::filesystem::path dir_;
  pid_t master_ = -1;
};

}  // namespace tankwright::bench
