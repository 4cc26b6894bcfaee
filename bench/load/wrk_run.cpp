/*
 * Runs the wrk load generator through the shell and turns its text report into numbers. runWrk()
 * builds the command line with quoted() around the program, script and URL, and collects standard
 * output and standard error together. It accepts the report when wrk exits with 0 and a rate line
 * and a positive count are found, and then has failuresIn() add up the failures.
 */
#include "load/wrk_run.hpp"

#include <cstdio>
#include <sstream>

namespace tankwright::bench {

namespace {

// The shell takes text in single quotes literally. A quote inside closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// wrk reports failures only when there are some:
//   Non-2xx or 3xx responses: 12
//   Socket errors: connect 0, read 3, write 0, timeout 0
long failuresIn(const std::string& report) {
  // A missing line adds nothing; the two lines above give 12 + 3 = 15.
  long failures = 0;
  if (const auto at = report.find("Non-2xx or 3xx responses:"); at != std::string::npos) {
    std::sscanf(report.c_str() + at, "Non-2xx or 3xx responses: %ld", &failures);
  }
  if (const auto at = report.find("Socket errors:"); at != std::string::npos) {
    long connect = 0, read = 0, write = 0, timeout = 0;
    std::sscanf(report.c_str() + at, "Socket errors: connect %ld, read %ld, write %ld, timeout %ld", &connect, &read,
                &write, &timeout);
    failures += connect + read + write + timeout;
  }
  return failures;
}

}  // namespace

std::optional<WrkResult> runWrk(const WrkOptions& options, const std::string& url, const std::string& script) {
  std::string command = quoted(options.program) + " -t" + std::to_string(options.threads) + " -c" +
                        std::to_string(options.connections) + " -d" + std::to_string(options.seconds) + "s";
  if (!script.empty()) command += " -s " + quoted(script);
  command += " " + quoted(url) + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string report;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) report.append(buffer, n);
  // The status is known once the output was read to its end. It is not 0 either when the shell
  // cannot find the program.
  if (::pclose(pipe) != 0) return std::nullopt;

  const auto at = report.find("Requests/sec:");
  if (at == std::string::npos) return std::nullopt;
  WrkResult result;
  // 13 is the length of "Requests/sec:"; the blanks behind it are skipped by the extraction.
  std::istringstream(report.substr(at + 13)) >> result.requestsPerSecond;
  // "  123456 requests in 3.00s, 20.1MB read"
  if (const auto in = report.find(" requests in "); in != std::string::npos) {
    // Goes back over the digits in front of " requests in ", to the 1 of 123456 in the example.
    const auto start = report.find_last_not_of("0123456789", in - 1) + 1;
    std::istringstream(report.substr(start, in - start)) >> result.requests;
  }
  if (result.requests <= 0) return std::nullopt;
  result.failures = failuresIn(report);
  return result;
}

}  // namespace tankwright::bench
