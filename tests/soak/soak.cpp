// Soak run of the program (not part of CTest; see scripts/soak.sh): live
// clients, analyzer readings through a pseudo-terminal, list and search
// requests and a save every second, for minutes. Reports the program's
// resident memory every 30 s, then errors, lost or duplicated readings and
// lost saves; exits 1 if there was any.

#include <signal.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "storage/sqlite.hpp"
#include "support/live_clients.hpp"
#include "support/program.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace tankwright;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The defaults hold for an option left out. Each value has to be above zero: rate is a divisor in
// the feeder, and minutes sets how long the reports go on.
struct Options {
  int minutes = 10;
  int clients = 200;
  int rate = 20;  // readings per second
};

// Reads the arguments as pairs of name and value and overwrites the defaults in o. The loop stops
// before a name without a value, and the last return then refuses it: "--minutes 5" makes argc 3,
// which is odd, while "--minutes" alone makes it 2. With no arguments argc is 1 and the defaults
// stand.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    int* target = name == "--minutes" ? &o.minutes : name == "--clients" ? &o.clients : name == "--rate" ? &o.rate : nullptr;
    const std::string_view value = argv[i + 1];
    // The test for an unknown name has to come first, because the conversion writes through
    // target. A number too large for int is refused here too, as from_chars reports it as an
    // error.
    if (target == nullptr || std::from_chars(value.data(), value.data() + value.size(), *target).ec != std::errc() ||
        *target <= 0) {
      return false;
    }
  }
  return argc % 2 == 1;
}

long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The label is six characters long, so substr(6) leaves the blanks, the number and the unit.
    // stol skips the blanks and stops at the unit: "VmRSS:   5120 kB" gives 5120.
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  // Reached when the process is gone or its status has no such line. It can't be mistaken for a
  // real size.
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--minutes 10] [--clients 200] [--rate 20]\n", argv[0]);
    return 2;
  }
  test::TempDir dir;
  test::PseudoTerminal analyzer;
  const auto link = dir.path() / "ttyANALYZER";
  // The settings below name the port by this link, so it is made before the program is started and
  // told to use it.
  std::filesystem::create_symlink(analyzer.path(), link);

  test::Program program(dir.path());
  if (!program.wait_until_listening()) {
    std::fprintf(stderr, "the program did not start:\n%s", program.child().stderr_text().c_str());
    return 1;
  }
  test::HttpClient setup(program.port());
  const auto saved = setup.request(
      "PUT", "/api/settings",
      R"({"language":"de","serialPort":")" + link.string() +
          R"(","printer":"","printerFooter":"","labelWidth":62,"labelHeight":29,"defaultBlender":"Soak"})");
  // A 200 only says that the settings were taken. Waiting for the line on stderr keeps the feeder
  // from writing before the serial reader has started, which would show up as lost readings.
  if (!saved || saved->status != 200 ||
      !program.child().wait_for_stderr("Serial reader started on " + link.string(), 15s)) {
    std::fprintf(stderr, "the analyzer port could not be set:\n%s", program.child().stderr_text().c_str());
    return 1;
  }
  // Created before the feeder starts, because the totals at the end hold each client to the full
  // count of readings sent.
  test::LiveClients live(program.port(), static_cast<std::size_t>(options.clients));
  std::printf("soak: %d min, %d live clients, %d readings/s, program pid %d\n", options.minutes, options.clients,
              options.rate, static_cast<int>(program.child().pid()));
  std::printf("%8s %10s %10s %10s %8s %8s\n", "time", "rss_kib", "readings", "all_have", "saves", "errors");

  std::atomic<bool> stop{false};
  std::atomic<long> sent{0};
  std::atomic<long> errors{0};
  std::atomic<long> requests{0};
  // A plain vector without a lock. The main thread reads it only after saver.join(), and prints
  // answered_count until then.
  std::vector<std::string> answered;  // customers of saves answered 201 (saver thread only)
  std::atomic<long> answered_count{0};  // its size, for the reports

  std::thread feeder([&] {
    // At 20 readings per second the period is 50,000,000 ns.
    const auto period = std::chrono::nanoseconds(1'000'000'000 / options.rate);
    auto next = Clock::now();
    while (!stop) {
      // Readings are numbered from 1 without a gap. The count goes up only after the write, so a
      // report doesn't include a reading that is still being written. This thread alone changes
      // sent, so reading it and then raising it is no race.
      analyzer.write(test::numbered_reading(sent + 1));
      ++sent;
      // The next time is reckoned from the planned one and not from now, so a slow write doesn't
      // lower the rate: sleep_until returns at once until the feeder has caught up.
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
  std::thread saver([&] {
    test::HttpClient client(program.port());
    auto next = Clock::now();
    for (long n = 1; !stop; ++n) {
      // The number grows after a failed save too, so no customer name is used twice and each
      // answered save can be looked up by name at the end.
      const std::string customer = "Kunde " + std::to_string(n);
      const auto answer = client.request("POST", "/api/measurements", test::measurement_json(customer));
      if (answer && answer->status == 201) {
        answered.push_back(customer);
        ++answered_count;
      } else {
        ++errors;
      }
      next += 1s;
      std::this_thread::sleep_until(next);
    }
  });
  std::vector<std::thread> readers;
  for (const std::string query : {"limit=20&offset=", "q=Kunde+1&limit=50&offset=", "q=nobody&offset="}) {
    // query is captured by copy because the loop variable is gone before the thread ends. The rest
    // is captured by reference and outlives the threads, which are joined in main.
    readers.emplace_back([&, query] {
      test::HttpClient client(program.port());
      for (long n = 0; !stop; ++n) {
        // n % 7 * 20 walks through the offsets 0, 20, 40 up to 120 and starts again.
        const auto answer = client.request("GET", "/api/measurements?" + query + std::to_string(n % 7 * 20));
        ++requests;
        if (!answer || answer->status != 200) ++errors;
        std::this_thread::sleep_for(20ms);
      }
    });
  }

  const auto start = Clock::now();
  const auto end = start + std::chrono::minutes(options.minutes);
  long first_rss = -1;
  long last_rss = -1;
  // Keeps the main thread busy for the length of the run. The first report comes at 0 s and the
  // last at the end itself, so 10 minutes give 21 lines.
  for (auto report = start; report <= end; report += 30s) {
    std::this_thread::sleep_until(report);
    last_rss = resident_kib(program.child().pid());
    // The baseline is the first size that could be read. While it is still -1, the next report
    // tries again.
    if (first_rss < 0) first_rss = last_rss;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    std::printf("%7llds %10ld %10ld %10ld %8ld %8ld\n", static_cast<long long>(seconds), last_rss, sent.load(),
                live.everyone_has(), answered_count.load(), errors.load());
    std::fflush(stdout);
  }
  // The feeder has to be joined before sent is compared with the tallies, otherwise the count
  // could still grow. The pause after the joins gives the clients time to receive what was sent
  // last.
  stop = true;
  feeder.join();
  saver.join();
  for (auto& t : readers) t.join();
  std::this_thread::sleep_for(2s);  // the last readings are on their way

  long lost = 0;
  long duplicated = 0;
  long failed = 0;
  long short_by = 0;
  for (const auto& tally : live.tallies()) {
    lost += tally.lost;
    duplicated += tally.duplicated;
    failed += tally.failed ? 1 : 0;
    // Readings missing after the last one a client got, summed over the clients: with 12000 sent,
    // a client that stopped at 11998 adds 2.
    short_by += sent - tally.last;
  }

  std::set<std::string> stored;
  // If the database can't be opened or read, stored stays empty and the answered saves count as
  // missing, so a failed look doesn't pass for a good result.
  auto db = storage::sqlite::Database::open(program.database().string());
  if (db) {
    auto rows = db->prepare("SELECT customer FROM measurements");
    while (rows && rows->step().value_or(false)) stored.emplace(rows->column_text(0));
  }
  long lost_rows = 0;
  for (const auto& customer : answered) lost_rows += stored.contains(customer) ? 0 : 1;
  // Asked before the SIGTERM below, so that an end brought about by this run isn't taken for a
  // crash.
  const bool alive = !program.child().wait(0ms);

  std::printf(
      "readings sent %ld; per client: lost %ld, duplicated %ld, missing at the end %ld; failed clients %ld\n"
      "saves answered 201: %zu, missing from the database: %ld; list/search requests %ld; errors %ld\n"
      "resident memory %ld KiB at the first report, %ld KiB at the last; program %s\n",
      sent.load(), lost, duplicated, short_by, failed, answered.size(), lost_rows, requests.load(), errors.load(),
      first_rss, last_rss, alive ? "still running" : "DIED");
  // Memory is only reported and has no part in the exit status, so growth has to be judged from
  // the printed figures.
  const bool clean = lost == 0 && duplicated == 0 && short_by == 0 && failed == 0 && lost_rows == 0 &&
                     errors == 0 && alive;
  program.child().signal(SIGTERM);
  program.child().wait(10s);
  return clean ? 0 : 1;
}
