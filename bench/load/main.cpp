// Starts the real program on a generated log of 100,000 entries and
// measures it from outside, over loopback, in several rounds:
// start-up time, the export of the whole log and a backup while saving,
// request rates (through wrk), fan-out latency from the analyzer's serial
// line to 200 WebSocket clients, and resident memory.
// Prints every round and then a table of medians.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "load/downloads.hpp"
#include "load/fanout.hpp"
#include "load/loopback.hpp"
#include "load/server_process.hpp"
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
  int rounds = 5;
  int entries = 100000;
  int clients = 200;
  int lines = 200;
  int intervalUs = 10000;
  bool skipRates = false;  // for profiling the rest
  WrkOptions wrk;
};

// One figure of the table, in the order it is printed.
struct Figure {
  std::string name;
  std::string unit;
  std::string budget;
};

const std::vector<Figure> figures = {
    {"start-up to first answered request", "ms", "< 100 ms"},
    {"GET /api/measurements/export, whole log", "entries/s", ">= 100000 entries/s"},
    {"VmHWM growth during the export", "KiB", "< 1024 KiB"},
    {"GET /api/backup while saving", "ms", ""},
    {"slowest save during the backup", "ms", "about 100 ms"},
    {"saves answered during the backup", "", ""},
    {"GET /api/version", "req/s", ""},
    {"GET /api/measurements?limit=20 (offset 0)", "req/s", ">= 5000 req/s"},
    {"GET /api/measurements?limit=20&offset=50000", "req/s", ">= 5000 req/s"},
    {"GET /api/measurements?limit=20&q=mu", "req/s", ">= 5000 req/s"},
    {"POST /api/measurements", "req/s", ""},
    {"serial line to sample_data, p50", "us", ""},
    {"serial line to sample_data, p99", "us", "< 1000 us"},
    {"serial line to sample_data, max", "us", ""},
    {"sample_data delivered", "%", "100 %"},
    {"VmRSS idle", "KiB", "<= 8192 KiB"},
    {"VmHWM idle", "KiB", ""},
    {"VmRSS after the list load", "KiB", ""},
    {"VmHWM after the list load", "KiB", ""},
    {"VmRSS with WebSocket clients", "KiB", "<= 16384 KiB"},
    {"VmHWM with WebSocket clients", "KiB", ""},
};

using Results = std::map<std::string, std::vector<double>>;

bool parseOptions(int argc, char** argv, Options& options) {
  const auto integer = [](std::string_view text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out > 0;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--skip-rates") {
      options.skipRates = true;
      continue;
    }
    const auto eq = arg.find('=');
    if (!arg.starts_with("--") || eq == std::string_view::npos) return false;
    const auto name = arg.substr(2, eq - 2);
    const auto value = arg.substr(eq + 1);
    bool ok = true;
    if (name == "binary") options.binary = value;
    else if (name == "post-script") options.postScript = value;
    else if (name == "wrk") options.wrk.program = value;
    else if (name == "rounds") ok = integer(value, options.rounds);
    else if (name == "entries") ok = integer(value, options.entries);
    else if (name == "clients") ok = integer(value, options.clients);
    else if (name == "lines") ok = integer(value, options.lines);
    else if (name == "interval-us") ok = integer(value, options.intervalUs);
    else if (name == "wrk-seconds") ok = integer(value, options.wrk.seconds);
    else if (name == "wrk-connections") ok = integer(value, options.wrk.connections);
    else ok = false;
    if (!ok) return false;
  }
  return !options.binary.empty();
}

void setSerialPort(const std::filesystem::path& dbFile, const std::string& port) {
  auto db = storage::sqlite::Database::open(dbFile.string());
  if (!db) throw std::runtime_error(db.error().message());
  auto update = db->prepare("UPDATE settings SET value = ? WHERE key = 'serial_port'");
  if (!update) throw std::runtime_error(update.error().message());
  update->bind(0, port);
  if (!update->step()) throw std::runtime_error("cannot store the serial port");
}

void record(Results& results, const std::string& name, double value) {
  results[name].push_back(value);
  std::printf("  %-46s %12.1f\n", name.c_str(), value);
  std::fflush(stdout);
}

void recordMemory(Results& results, const ServerProcess& server, const std::string& when) {
  const auto memory = server.memory();
  if (!memory) throw std::runtime_error("cannot read the server's memory");
  record(results, "VmRSS " + when, static_cast<double>(memory->rssKiB));
  record(results, "VmHWM " + when, static_cast<double>(memory->hwmKiB));
}

void rate(Results& results, const Options& options, const std::string& name, const std::string& url,
          const std::string& script = {}) {
  const auto measured = runWrk(options.wrk, url, script);
  if (!measured) throw std::runtime_error("wrk failed for " + url);
  if (measured->failures != 0) {
    std::printf("  %s: %ld failed requests\n", name.c_str(), measured->failures);
  }
  record(results, name, measured->requestsPerSecond);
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
  while (true) {
    const auto answer = httpGet(port, "/api/version");
    if (answer && answer->starts_with("HTTP/1.1 200")) break;
    if (Clock::now() - started > 5s) throw std::runtime_error("no answer within 5 s:\n" + server.log());
    std::this_thread::sleep_for(200us);
  }
  record(results, figures[0].name, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  if (!server.waitForLog("Serial reader started on", 1, 5s)) {
    throw std::runtime_error("the serial reader did not start:\n" + server.log());
  }
  std::this_thread::sleep_for(500ms);
  recordMemory(results, server, "idle");

  // Right after start, so that the peak it leaves is its own.
  const auto exported = measureExport(server, port, options.entries);
  if (!exported) throw std::runtime_error("the export was not a complete file");
  record(results, figures[1].name, exported->entriesPerSecond);
  record(results, figures[2].name, static_cast<double>(exported->growthKiB));

  if (!options.skipRates) {
    rate(results, options, figures[6].name, base + "/api/version");
    rate(results, options, figures[7].name, base + "/api/measurements?limit=20");
    rate(results, options, figures[8].name, base + "/api/measurements?limit=20&offset=50000");
    rate(results, options, figures[9].name, base + "/api/measurements?limit=20&q=" + searchText);
    recordMemory(results, server, "after the list load");
    if (!options.postScript.empty()) {
      rate(results, options, figures[10].name, base + "/api/measurements", options.postScript);
    }
  }

  const auto backup = measureBackup(port);
  if (!backup) throw std::runtime_error("the backup or a save during it failed");
  record(results, figures[3].name, backup->milliseconds);
  record(results, figures[4].name, backup->longestSaveMs);
  record(results, figures[5].name, backup->saves);

  FanoutClients clients(port, options.clients);
  if (!server.waitForLog("WebSocket client connected", options.clients, 5s)) {
    throw std::runtime_error("not every WebSocket client was taken");
  }
  // Each connection subscribes right after its log line.
  std::this_thread::sleep_for(200ms);
  const auto fanout = clients.measure(analyzer, options.lines, std::chrono::microseconds(options.intervalUs));
  record(results, figures[11].name, fanout.p50Us);
  record(results, figures[12].name, fanout.p99Us);
  record(results, figures[13].name, fanout.maxUs);
  record(results, figures[14].name, fanout.delivered * 100);
  recordMemory(results, server, "with WebSocket clients");

  if (server.stop() != 0) std::printf("  the server did not end with status 0\n");
}

void printTable(const Results& results, int rounds) {
  std::printf("\n| Figure | Median of %d rounds | Lowest | Highest | Budget |\n|---|---:|---:|---:|---|\n", rounds);
  for (const auto& figure : figures) {
    const auto found = results.find(figure.name);
    if (found == results.end()) continue;
    const auto& values = found->second;
    std::printf("| %s | %.1f %s | %.1f | %.1f | %s |\n", figure.name.c_str(), median(values), figure.unit.c_str(),
                percentile(values, 0), percentile(values, 1), figure.budget.c_str());
  }
}

}  // namespace
}  // namespace tankwright::bench

int main(int argc, char** argv) {
  using namespace tankwright::bench;
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::cerr << "usage: tankwright_load --binary=PATH [--post-script=post_measurement.lua] [--rounds=5]\n"
                 "         [--entries=100000] [--clients=200] [--lines=200] [--interval-us=10000]\n"
                 "         [--wrk=wrk] [--wrk-seconds=3] [--wrk-connections=16] [--skip-rates]\n";
    return 2;
  }
  try {
    ScratchDir templateDir;
    const auto filling = Clock::now();
    if (auto filled = fillLog(templateDir.path(), options.entries); !filled) {
      std::cerr << "cannot make the log: " << filled.error().message() << '\n';
      return 1;
    }
    std::printf("log of %d entries made in %.0f ms\n", options.entries,
                std::chrono::duration<double, std::milli>(Clock::now() - filling).count());
    Results results;
    for (int round = 1; round <= options.rounds; ++round) {
      std::printf("round %d of %d\n", round, options.rounds);
      runRound(options, templateDir.path() / "tankwright.db", results);
    }
    printTable(results, options.rounds);
  } catch (const std::exception& failure) {
    std::cerr << "load benchmark failed: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
