// Starts the real program on a generated log of 100,000 entries and
// measures it from outside, over loopback, in several rounds: start-up
// time, the export of the whole log and a backup while saving, request
// rates (through wrk) with the server's CPU per request, the
// same for nginx serving the bytes of GET /api/version, fan-out from the
// analyzer's serial line to 200 and 1,000 WebSocket clients (latency and
// the server's CPU per reading, beside bare writes of the same frames to as
// many loopback sockets), the latency of the page's requests beside
// 1,000 clients that trickle a header byte every 10 s, and resident memory;
// then, on the program started afresh, the peak of its memory and the page's
// requests beside 300 clients that each send a body of 1 MiB slowly. Prints
// every round and then a table of medians.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "load/bare_writes.hpp"
#include "load/cpu_time.hpp"
#include "load/downloads.hpp"
#include "load/fanout.hpp"
#include "load/loopback.hpp"
#include "load/nginx_server.hpp"
#include "load/server_process.hpp"
#include "load/slow_bodies.hpp"
#include "load/slow_clients.hpp"
#include "load/stats.hpp"
#include "load/wrk_run.hpp"
#include "storage/sqlite.hpp"
#include "support/sample_log.hpp"
#include "support/scratch_dir.hpp"

namespace tankwright::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string binary;
  std::string postScript;  // wrk Lua script for POST /api/measurements; no POST figure without it
  std::string signScript;  // the same for POST /api/measurements/signature
  std::string searchScript;  // the register's search, each request answered afresh
  std::string nginx = "/usr/sbin/nginx";
  int rounds = 5;
  int entries = 100000;
  std::vector<int> clients = {200, 1000};
  Readings readings;
  SlowLoad slow;
  BodyLoad bodies;
  bool skipRates = false;  // for profiling the rest
  WrkOptions wrk;
};

// The budgets of DESIGN.md section 8 are set for this many clients.
constexpr int budgetClients = 200;
// The register the round works on, and the rows of its import.
constexpr int registerCount = 10000;
constexpr int importRows = 5000;
// The report covers the signed entries: the log's first 20,000 minutes.
constexpr int signedEntries = 20000;
const std::string reportPeriod = "from=2020-09-13&to=2020-09-26";

// One figure of the table, with the values of every round; the table lists
// them in the order they were first measured.
struct Figure {
  std::string name;
  std::string unit;
  std::string budget;
  std::vector<double> values;
};

class Results {
 public:
  void record(const std::string& name, const std::string& unit, double value, const std::string& budget = {}) {
    auto found = std::ranges::find(figures_, name, &Figure::name);
    if (found == figures_.end()) found = figures_.insert(figures_.end(), Figure{name, unit, budget, {}});
    found->values.push_back(value);
    std::printf("  %-60s %12.1f %s\n", name.c_str(), value, unit.c_str());
    std::fflush(stdout);
  }

  std::optional<double> medianOf(const std::string& name) const {
    const auto found = std::ranges::find(figures_, name, &Figure::name);
    if (found == figures_.end()) return std::nullopt;
    return median(found->values);
  }

  void printTable(int rounds) const {
    std::printf("\n| Figure | Median of %d rounds | Lowest | Highest | Budget |\n|---|---:|---:|---:|---|\n", rounds);
    for (const auto& figure : figures_) {
      std::printf("| %s | %.1f %s | %.1f | %.1f | %s |\n", figure.name.c_str(), median(figure.values),
                  figure.unit.c_str(), percentile(figure.values, 0), percentile(figure.values, 1),
                  figure.budget.c_str());
    }
  }

 private:
  std::vector<Figure> figures_;
};

bool parseOptions(int argc, char** argv, Options& options) {
  const auto integer = [](std::string_view text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out > 0;
  };
  const auto integers = [&](std::string_view text, std::vector<int>& out) {
    out.clear();
    for (std::size_t at = 0; at <= text.size();) {
      const auto comma = std::min(text.find(',', at), text.size());
      if (!integer(text.substr(at, comma - at), out.emplace_back())) return false;
      at = comma + 1;
    }
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--skip-rates") {
      options.skipRates = true;
      continue;
    }
    if (arg == "--skip-slow") {
      options.slow.clients = 0;
      continue;
    }
    if (arg == "--skip-bodies") {
      options.bodies.clients = 0;
      continue;
    }
    const auto eq = arg.find('=');
    if (!arg.starts_with("--") || eq == std::string_view::npos) return false;
    const auto name = arg.substr(2, eq - 2);
    const auto value = arg.substr(eq + 1);
    bool ok = true;
    if (name == "binary") options.binary = value;
    else if (name == "post-script") options.postScript = value;
    else if (name == "sign-script") options.signScript = value;
    else if (name == "search-script") options.searchScript = value;
    else if (name == "nginx") options.nginx = value;
    else if (name == "wrk") options.wrk.program = value;
    else if (name == "rounds") ok = integer(value, options.rounds);
    else if (name == "entries") ok = integer(value, options.entries);
    else if (name == "clients") ok = integers(value, options.clients);
    else if (name == "readings") ok = integer(value, options.readings.count);
    else if (name == "readings-per-second") ok = integer(value, options.readings.perSecond);
    else if (name == "slow-clients") ok = integer(value, options.slow.clients);
    else if (name == "slow-seconds") {
      int seconds = 0;
      ok = integer(value, seconds);
      options.slow.duration = std::chrono::seconds(seconds);
    }
    else if (name == "body-clients") ok = integer(value, options.bodies.clients);
    else if (name == "body-seconds") {
      int seconds = 0;
      ok = integer(value, seconds);
      options.bodies.duration = std::chrono::seconds(seconds);
    }
    else if (name == "wrk-seconds") ok = integer(value, options.wrk.seconds);
    else if (name == "wrk-connections") ok = integer(value, options.wrk.connections);
    else ok = false;
    if (!ok) return false;
  }
  return !options.binary.empty();
}

// 1,000 clients need more sockets than a usual soft limit of 1,024 allows;
// the server started from here inherits the raised limit.
void raiseFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

void setSerialPort(const std::filesystem::path& dbFile, const std::string& port) {
  auto db = storage::sqlite::Database::open(dbFile.string());
  if (!db) throw std::runtime_error(db.error().message());
  auto update = db->prepare("UPDATE settings SET value = ? WHERE key = 'serial_port'");
  if (!update) throw std::runtime_error(update.error().message());
  update->bind(0, port);
  if (!update->step()) throw std::runtime_error("cannot store the serial port");
}

void recordMemory(Results& results, const ServerProcess& server, const std::string& when,
                  const std::string& rssBudget = {}) {
  const auto memory = server.memory();
  if (!memory) throw std::runtime_error("cannot read the server's memory");
  results.record("VmRSS " + when, "KiB", static_cast<double>(memory->rssKiB), rssBudget);
  results.record("VmHWM " + when, "KiB", static_cast<double>(memory->hwmKiB));
}

double microseconds(std::chrono::nanoseconds time) { return std::chrono::duration<double, std::micro>(time).count(); }

void noteEndedThreads(const CpuMeter::Used& used) {
  if (used.endedThreads != 0) {
    std::printf("  (%zu threads ended during the run: their CPU time is missing from the figure)\n",
                used.endedThreads);
  }
}

// Requests/s through wrk and the CPU that processes spent per answered
// request (returned, in µs); name is the figure's, e.g. "GET /api/version".
double rate(Results& results, const Options& options, const std::string& name, const std::string& url,
          const std::vector<pid_t>& processes, const std::string& cpuBudget = {}, const std::string& script = {}) {
  const CpuMeter cpu(processes);
  const auto measured = runWrk(options.wrk, url, script);
  const auto used = cpu.stop();
  if (!measured) throw std::runtime_error("wrk failed for " + url);
  if (measured->failures != 0) {
    std::printf("  %s: %ld failed requests\n", name.c_str(), measured->failures);
  }
  noteEndedThreads(used);
  results.record(name, "req/s", measured->requestsPerSecond);
  const double perRequest = microseconds(used.time) / static_cast<double>(measured->requests);
  results.record(name + ", server CPU per request", "us", perRequest, cpuBudget);
  return perRequest;
}

// The answer of GET /api/version, served by nginx from a configuration of
// its own, under the same wrk load.
double nginxRate(Results& results, const Options& options, unsigned short serverPort) {
  const auto text = httpGet(serverPort, "/api/version");
  const auto answer = text ? parseAnswer(*text) : std::nullopt;
  if (!answer) throw std::runtime_error("GET /api/version gave no answer with a Content-Length");
  ScratchDir dir;
  const unsigned short port = freePort();
  const NginxServer nginx(options.nginx, dir.path(), port, "/api/version", *answer);
  return rate(results, options, "nginx: GET /api/version", "http://127.0.0.1:" + std::to_string(port) + "/api/version",
       nginx.processes());
}

void fanout(Results& results, const Options& options, const ServerProcess& server, unsigned short port,
            const Analyzer& analyzer, int count, int& connectedSoFar, std::int64_t& nextTimestamp) {
  const bool budgets = count == budgetClients;
  const auto budget = [&](const char* text) { return budgets ? std::string(text) : std::string(); };
  const std::string prefix = std::to_string(count) + " clients: ";

  FanoutClients clients(port, count);
  connectedSoFar += count;
  if (!server.waitForLog("WebSocket client connected", connectedSoFar, 10s)) {
    throw std::runtime_error("not every WebSocket client was taken");
  }
  // Each connection subscribes right after its log line.
  std::this_thread::sleep_for(200ms);
  Readings readings = options.readings;
  readings.firstTimestamp = nextTimestamp;
  nextTimestamp += readings.count;

  const CpuMeter cpu({server.pid()});
  // The clients are read by this tool on one thread: its own CPU shows
  // whether the reading side could keep up.
  const CpuMeter ownCpu({::getpid()});
  const auto measured = clients.measure(analyzer, readings);
  const auto used = cpu.stop();
  const auto ownUsed = ownCpu.stop();
  noteEndedThreads(used);
  std::printf("  (this tool's own CPU for the clients: %.1f us per reading)\n",
              microseconds(ownUsed.time) / readings.count);
  results.record(prefix + "serial line to sample_data, p50", "us", measured.p50Us);
  results.record(prefix + "serial line to sample_data, p99", "us", measured.p99Us, budget("<= 1500 us"));
  results.record(prefix + "serial line to sample_data, max", "us", measured.maxUs);
  results.record(prefix + "sample_data delivered", "%", measured.delivered * 100, budget("100 %"));
  const double perReading = microseconds(used.time) / readings.count;
  results.record(prefix + "server CPU per reading", "us", perReading, budget("<= 1000 us"));
  results.record(prefix + "server CPU per reading and client", "us", perReading / count, budget("<= 5 us"));
  recordMemory(results, server, "with " + std::to_string(count) + " WebSocket clients", budget("<= 14336 KiB"));

  // The machine's own price of the same writes, in the same run.
  if (measured.frameBytes == 0) throw std::runtime_error("no sample_data frame arrived");
  const auto bare = measureBareWrites(count, measured.frameBytes, readings);
  results.record(prefix + "bare writes: CPU per reading and client", "us", bare.cpuPerWriteUs);
  results.record(prefix + "bare writes: wake-up to frame, p99", "us", bare.p99Us);
  results.record(prefix + "bare writes delivered", "%", bare.delivered * 100);
}

// The page's requests, alone and then beside the slow clients.
void slowClients(Results& results, const Options& options, unsigned short port) {
  SlowLoad alone = options.slow;
  alone.clients = 0;
  alone.duration = 3s;
  const auto quiet = measurePageUnderSlowClients(port, alone);
  results.record("page requests alone, p50", "us", quiet.p50Us);
  results.record("page requests alone, p99", "us", quiet.p99Us);
  const std::string prefix = "page requests beside " + std::to_string(options.slow.clients) + " slow clients, ";
  const auto measured = measurePageUnderSlowClients(port, options.slow);
  if (measured.failures != 0) std::printf("  %d of %d page requests failed\n", measured.failures, measured.requests);
  std::printf("  (slow connections closed by the server: %d; open at the end: %d)\n", measured.closedByServer,
              measured.connected);
  results.record(prefix + "p50", "us", measured.p50Us);
  results.record(prefix + "p99", "us", measured.p99Us);
  results.record(prefix + "max", "us", measured.maxUs);
}

// The time of one import of rows new cylinders, from the request's first
// byte to the whole answer.
double measureImport(unsigned short port, int first, int rows) {
  const std::string csv = registerCsv(first, rows);
  const std::string request = "POST /api/cylinders/import HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Type: text/csv\r\nContent-Length: " +
                              std::to_string(csv.size()) + "\r\n\r\n" + csv;
  const auto began = Clock::now();
  const auto answer = httpExchange(port, request);
  const auto took = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
  const auto parsed = answer ? parseAnswer(*answer) : std::nullopt;
  if (!parsed || parsed->status != 200 || parsed->body.find("\"added\":" + std::to_string(rows)) == std::string::npos) {
    throw std::runtime_error("the import failed: " + answer.value_or("no answer"));
  }
  return took;
}

// Waits for the first answer of a program just started.
void awaitFirstAnswer(const ServerProcess& server, unsigned short port, Clock::time_point started) {
  while (true) {
    const auto answer = httpGet(port, "/api/version");
    if (answer && answer->starts_with("HTTP/1.1 200")) return;
    if (Clock::now() - started > 5s) throw std::runtime_error("no answer within 5 s:\n" + server.log());
    std::this_thread::sleep_for(200us);
  }
}

// The program started afresh on the round's database: its idle memory, then
// the peak of its memory and the page's requests beside the slow bodies.
void slowBodies(Results& results, const Options& options, const std::filesystem::path& dir) {
  const unsigned short port = freePort();
  ServerProcess server(options.binary, port, dir, dir / "bodies.log");
  awaitFirstAnswer(server, port, Clock::now());
  std::this_thread::sleep_for(500ms);
  recordMemory(results, server, "idle, started again for the slow bodies", "<= 8192 KiB");
  // The peak from here on is the bodies'.
  std::ofstream("/proc/" + std::to_string(server.pid()) + "/clear_refs") << "5";
  const auto measured = measureSlowBodies(port, options.bodies);
  const std::string prefix = std::to_string(options.bodies.clients) + " slow bodies of 1 MiB: ";
  const auto memory = server.memory();
  if (!memory) throw std::runtime_error("cannot read the server's memory");
  results.record(prefix + "VmHWM", "KiB", static_cast<double>(memory->hwmKiB), "<= 40960 KiB");
  results.record(prefix + "page requests, p50", "us", measured.page.p50Us);
  results.record(prefix + "page requests, p99", "us", measured.page.p99Us);
  results.record(prefix + "page requests, max", "us", measured.page.maxUs);
  results.record(prefix + "page requests failed", "", measured.page.failures, "0");
  std::printf("  (bodies saved: %d, answered 503: %d, other ends: %d; page requests: %d)\n", measured.saved,
              measured.busy, measured.other, measured.page.requests);
  if (server.stop() != 0) std::printf("  the server did not end with status 0\n");
}

void runRound(const Options& options, const std::filesystem::path& templateDb, Results& results) {
  ScratchDir dir;
  std::filesystem::copy_file(templateDb, dir.path() / "tankwright.db");
  Analyzer analyzer;
  setSerialPort(dir.path() / "tankwright.db", analyzer.path());

  const unsigned short port = freePort();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const auto started = Clock::now();
  ServerProcess server(options.binary, port, dir.path(), dir.path() / "server.log");
  awaitFirstAnswer(server, port, started);
  results.record("start-up to first answered request", "ms",
                 std::chrono::duration<double, std::milli>(Clock::now() - started).count(), "< 100 ms");
  if (!server.waitForLog("Serial reader started on", 1, 5s)) {
    throw std::runtime_error("the serial reader did not start:\n" + server.log());
  }
  std::this_thread::sleep_for(500ms);
  recordMemory(results, server, "idle", "<= 8192 KiB");
  // Most of it is pages of the program file and the libraries, mapped as
  // start-up and the first request touched their code; the rest is the
  // program's own memory (heap, stacks, relocated data).
  if (const auto idle = server.memory()) {
    results.record("VmRSS idle: RssAnon", "KiB", static_cast<double>(idle->anonKiB));
    results.record("VmRSS idle: RssFile", "KiB", static_cast<double>(idle->fileKiB));
  }

  // Right after start, so that the peak it leaves is its own.
  const auto exported = measureExport(server, port, options.entries);
  if (!exported) throw std::runtime_error("the export was not a complete file");
  results.record("GET /api/measurements/export, whole log", "entries/s", exported->entriesPerSecond,
                 ">= 100000 entries/s");
  results.record("VmHWM growth during the export", "KiB", static_cast<double>(exported->growthKiB), "< 1024 KiB");

  // The first 20,000 entries are signed: about two weeks of the sample log.
  const auto report = measureReport(server, port, reportPeriod);
  if (!report) throw std::runtime_error("the report was not a whole PDF");
  results.record("GET /api/measurements/report, 20,000 signed fills", "s", report->seconds, "< 30 s");
  results.record("GET /api/measurements/report, pages", "pages/s", report->pages / report->seconds);
  results.record("VmHWM growth during the report", "KiB", static_cast<double>(report->growthKiB), "<= 4096 KiB");

  if (!options.skipRates) {
    const std::vector<pid_t> us = {server.pid()};
    const double ours = rate(results, options, "GET /api/version", base + "/api/version", us, "<= nginx");
    if (::access(options.nginx.c_str(), X_OK) == 0) {
      const double theirs = nginxRate(results, options, port);
      std::printf("  GET /api/version server CPU per request: tankwright %.1f µs, nginx %.1f µs\n", ours, theirs);
    } else {
      std::printf("  (no nginx at %s: no figure for it)\n", options.nginx.c_str());
    }
    rate(results, options, "GET /api/measurements?limit=20 (offset 0)", base + "/api/measurements?limit=20", us,
         "<= 60 us");
    rate(results, options, "GET /api/measurements?limit=20&offset=50000",
         base + "/api/measurements?limit=20&offset=50000", us);
    rate(results, options, "GET /api/measurements?limit=20&q=mu", base + "/api/measurements?limit=20&q=" + searchText,
         us);
    recordMemory(results, server, "after the list load");
    rate(results, options, "GET /api/cylinders?limit=20 (10,000 cylinders)", base + "/api/cylinders?limit=20", us);
    // The same request again and again is answered from the kept pages;
    // the search's own price is that of a new search text.
    rate(results, options, "GET /api/cylinders?limit=20&q=koch (1,000 of 10,000), repeated",
         base + "/api/cylinders?limit=20&q=koch", us);
    if (!options.searchScript.empty()) {
      rate(results, options, "GET /api/cylinders?limit=20&q=koch (1,000 of 10,000), each afresh",
           base + "/api/cylinders", us, "<= 100 us", options.searchScript);
    }
    rate(results, options, "GET /api/cylinders/check", base + "/api/cylinders/check?id=5000&oxygen=32&tankPressure=200",
         us, "<= 50 us");
    recordMemory(results, server, "after the register load");
    const auto imported = measureImport(port, registerCount + 1, importRows);
    results.record("POST /api/cylinders/import, 5,000 new rows", "ms", imported, "< 1000 ms");
    recordMemory(results, server, "after the import");
    rate(results, options, "GET /api/measurements/signature (SVG)", base + "/api/measurements/signature?id=1", us);
    rate(results, options, "GET /api/measurements?limit=20&with=cylinder,signature",
         base + "/api/measurements?limit=20&with=cylinder,signature", us);
    if (!options.signScript.empty()) {
      rate(results, options, "POST /api/measurements/signature", base + "/api/measurements/signature", us, {},
           options.signScript);
    }
    if (!options.postScript.empty()) {
      rate(results, options, "POST /api/measurements", base + "/api/measurements", us, {}, options.postScript);
    }
  }

  const auto backup = measureBackup(port);
  if (!backup) throw std::runtime_error("the backup or a save during it failed");
  results.record("GET /api/backup while saving", "ms", backup->milliseconds);
  results.record("slowest save during the backup", "ms", backup->longestSaveMs, "about 100 ms");
  results.record("saves answered during the backup", "", backup->saves);
  recordMemory(results, server, "after the backup");

  int connected = 0;
  std::int64_t nextTimestamp = Readings{}.firstTimestamp;
  for (const int count : options.clients) {
    fanout(results, options, server, port, analyzer, count, connected, nextTimestamp);
  }
  if (options.slow.clients > 0) slowClients(results, options, port);

  if (server.stop() != 0) std::printf("  the server did not end with status 0\n");
  if (options.bodies.clients > 0) slowBodies(results, options, dir.path());
}

// Figures that only mean something side by side, from the medians.
void printComparisons(const Results& results) {
  const auto ours = results.medianOf("GET /api/version, server CPU per request");
  const auto theirs = results.medianOf("nginx: GET /api/version, server CPU per request");
  if (ours && theirs) {
    std::printf("\nGET /api/version server CPU per request: tankwright %.1f µs, nginx %.1f µs (%.2f ×)\n", *ours,
                *theirs, *ours / *theirs);
  }
  const std::string clients = std::to_string(budgetClients) + " clients: ";
  const auto perClient = results.medianOf(clients + "server CPU per reading and client");
  const auto bare = results.medianOf(clients + "bare writes: CPU per reading and client");
  if (perClient && bare) {
    std::printf("%sserver CPU per reading and client %.1f µs, bare writes %.1f µs (%.2f ×)\n", clients.c_str(),
                *perClient, *bare, *perClient / *bare);
  }
  const auto first = results.medianOf("GET /api/measurements?limit=20 (offset 0)");
  const auto deep = results.medianOf("GET /api/measurements?limit=20&offset=50000");
  if (first && deep) {
    std::printf("GET /api/measurements?limit=20: offset 50000 at %.2f × the rate of offset 0 (budget >= 0.33 ×)\n",
                *deep / *first);
  }
}

}  // namespace
}  // namespace tankwright::bench

int main(int argc, char** argv) {
  using namespace tankwright::bench;
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::cerr << "usage: tankwright_load --binary=PATH [--post-script=post_measurement.lua]\n"
                 "         [--sign-script=sign_measurement.lua] [--search-script=search_cylinders.lua]\n"
                 "         [--rounds=5]\n"
                 "         [--entries=100000] [--clients=200,1000] [--readings=200] [--readings-per-second=20]\n"
                 "         [--nginx=/usr/sbin/nginx] [--wrk=wrk] [--wrk-seconds=3] [--wrk-connections=16]\n"
                 "         [--slow-clients=1000] [--slow-seconds=35] [--skip-rates] [--skip-slow]\n"
                 "         [--body-clients=300] [--body-seconds=20] [--skip-bodies]\n";
    return 2;
  }
  raiseFileLimit();
  try {
    ScratchDir templateDir;
    const auto filling = Clock::now();
    if (auto filled = fillLog(templateDir.path(), options.entries); !filled) {
      std::cerr << "cannot make the log: " << filled.error().message() << '\n';
      return 1;
    }
    if (auto signed_ = signEntries(templateDir.path(), signedEntries); !signed_) {
      std::cerr << "cannot sign the log: " << signed_.error().message() << '\n';
      return 1;
    }
    if (auto filled = fillRegister(templateDir.path(), registerCount); !filled) {
      std::cerr << "cannot make the register: " << filled.error().message() << '\n';
      return 1;
    }
    std::printf("log of %d entries made in %.0f ms\n", options.entries,
                std::chrono::duration<double, std::milli>(Clock::now() - filling).count());
    Results results;
    for (int round = 1; round <= options.rounds; ++round) {
      std::printf("round %d of %d\n", round, options.rounds);
      runRound(options, templateDir.path() / "tankwright.db", results);
    }
    results.printTable(options.rounds);
    printComparisons(results);
  } catch (const std::exception& failure) {
    std::cerr << "load benchmark failed: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
