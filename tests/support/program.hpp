#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child.hpp"

namespace tankwright::test {

// A TCP port of loopback that was free a moment ago.
unsigned short free_port();

struct HttpAnswer {
  int status = 0;
  std::string body;
};

// HTTP/1.1 requests over one keep-alive connection to 127.0.0.1:port, opened
// on first use and again after a failure. Failures are values, so a test can
// watch a server go away.
class HttpClient {
 public:
  explicit HttpClient(unsigned short port);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  std::optional<HttpAnswer> request(const std::string& method, const std::string& target,
                                    const std::string& body = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The tankwright program itself, started in workdir with "-dbpath data" on a
// free port, plus any further arguments; killed when the object dies.
// launcher, when given, is a command (full path first) that runs the
// program, such as prlimit with its options and "--".
class Program {
 public:
  explicit Program(const std::filesystem::path& workdir, const std::vector<std::string>& args = {},
                   const std::vector<std::string>& launcher = {});

  unsigned short port() const noexcept { return port_; }
  Child& child() noexcept { return child_; }
  std::filesystem::path database() const { return workdir_ / "data" / "tankwright.db"; }

  // True once the program accepts connections (false if it ended first or
  // did not get there within limit).
  bool wait_until_listening(std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  std::filesystem::path workdir_;
  unsigned short port_;
  Child child_;
};

// A measurement body that passes every check of POST /api/measurements,
// with the customer's name as given.
std::string measurement_json(const std::string& customer);

}  // namespace tankwright::test
