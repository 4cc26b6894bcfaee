/*
 * Times three kinds of download from a running server and checks that the answer is what was asked
 * for before it gives figures. The export and the report also read the server's memory around the
 * request and give the distance from the resident size before it to the peak after it. The backup
 * runs against a second thread that saves entries, to show how long a save is held up meanwhile. A
 * failed request or a wrong answer gives nothing, not zeros.
 */
#include "load/downloads.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "load/loopback.hpp"

namespace tankwright::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The body of a chunked answer, put together again; nothing when it is cut off.
std::optional<std::string> dechunk(const std::string& answer) {
  auto at = answer.find("\r\n\r\n");
  if (at == std::string::npos) return std::nullopt;
  at += 4;
  std::string body;
  while (true) {
    // Each chunk is a size line in hex, that many bytes and a line end. For "5", "hello", "0", the
    // 5 bytes are appended, at moves past them and their line end, and the size 0 ends the body.
    // An answer cut off before that runs out of size lines or bytes and is refused.
    const auto line_end = answer.find("\r\n", at);
    if (line_end == std::string::npos) return std::nullopt;
    const auto size = std::stoul(answer.substr(at, line_end - at), nullptr, 16);
    if (size == 0) return body;
    if (line_end + 2 + size > answer.size()) return std::nullopt;
    body.append(answer, line_end + 2, size);
    at = line_end + 2 + size + 2;
  }
}

// Counts line ends, so a last row without one is not counted.
std::size_t countLines(const std::string& text) {
  std::size_t lines = 0;
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  return lines;
}

// Each n gives its own timestamp. The answer's end is the end of the connection, which is why the
// request asks for Connection: close.
std::string saveRequest(int n) {
  const std::string body = R"({"timestamp":)" + std::to_string(1900000000 + n) +
                           R"(,"oxygen":32,"helium":0,"temperature":20,"pressure":1013,"tankPressure":200,)"
                           R"("mod":33,"blender":"Bench","customer":"Backup"})";
  return "POST /api/measurements HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: "
         "application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

std::optional<ExportFigures> measureExport(const ServerProcess& server, unsigned short port, int entries) {
  const auto before = server.memory();
  if (!before) return std::nullopt;
  const auto started = Clock::now();
  const auto answer = httpGet(port, "/api/measurements/export");
  // The clock stops once the whole answer is read; putting the chunks together is not timed.
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const auto after = server.memory();
  if (!answer || !after || !answer->starts_with("HTTP/1.1 200")) return std::nullopt;
  const auto body = dechunk(*answer);
  // Every entry and the header line.
  if (!body || countLines(*body) != static_cast<std::size_t>(entries) + 1) return std::nullopt;
  return ExportFigures{.entriesPerSecond = entries / seconds, .growthKiB = after->hwmKiB - before->rssKiB};
}

std::optional<ReportFigures> measureReport(const ServerProcess& server, unsigned short port, const std::string& query) {
  // The peak so far is the export's and the start's: start it anew.
  std::ofstream(fmt::format("/proc/{}/clear_refs", server.pid())) << "5";
  // Read after the reset above, so that the peak taken later belongs to this request.
  const auto before = server.memory();
  if (!before) return std::nullopt;
  const auto started = Clock::now();
  const auto answer = httpGet(port, "/api/measurements/report?" + query);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const auto after = server.memory();
  if (!answer || !after || !answer->starts_with("HTTP/1.1 200")) return std::nullopt;
  const auto body = dechunk(*answer);
  // The end marker shows that the document was written to its end, not just begun.
  if (!body || !body->starts_with("%PDF") || body->find("%%EOF") == std::string::npos) return std::nullopt;
  int pages = 0;
  for (auto at = body->find("/Type /Page"); at != std::string::npos; at = body->find("/Type /Page", at + 1)) {
    // "/Type /Page" also matches the start of "/Type /Pages", the nodes of the page tree. Three
    // pages under one such node give four matches, of which three are counted.
    if (body->compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return ReportFigures{.pages = pages, .seconds = seconds, .growthKiB = after->hwmKiB - before->rssKiB};
}

std::optional<BackupFigures> measureBackup(unsigned short port) {
  // Atomic because both threads use it while they run. figures.saves, figures.longestSaveMs and
  // failed are plain, as they are read only after join.
  std::atomic<bool> copying{true};
  BackupFigures figures;
  bool failed = false;
  std::thread saver([&] {
    // The flag is looked at between saves, so one under way when the copy ends is still finished
    // and counted.
    for (int n = 0; copying; ++n) {
      const auto started = Clock::now();
      const auto answer = httpExchange(port, saveRequest(n));
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      if (!answer || !answer->starts_with("HTTP/1.1 201")) {
        failed = true;
        return;
      }
      figures.longestSaveMs = std::max(figures.longestSaveMs, ms);
      ++figures.saves;
    }
  });
  // The saves are under way before the copy starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto started = Clock::now();
  const auto answer = httpGet(port, "/api/backup");
  figures.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  copying = false;
  saver.join();
  if (failed || !answer || !answer->starts_with("HTTP/1.1 200")) return std::nullopt;
  // SQLite files start with this text. It is searched for in the raw answer, so the head and a
  // chunk's size line in front of it do not matter.
  if (answer->find("SQLite format 3") == std::string::npos) return std::nullopt;
  return figures;
}

}  // namespace tankwright::bench
