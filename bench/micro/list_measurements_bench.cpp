#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "storage/saver.hpp"
#include "support/sample_log.hpp"
#include "support/scratch_dir.hpp"

namespace tankwright::storage {
namespace {

constexpr int logSize = 100000;
constexpr int cylinderCount = 10000;

// One log of 100,000 entries for the whole run, opened the way the program
// opens it.
struct SharedLog {
  bench::ScratchDir dir;
  std::unique_ptr<Saver> saver;

  SharedLog() {
    if (auto filled = bench::fillLog(dir.path(), logSize); !filled) std::abort();
    // Every fill in a cylinder of the register, for the search by serial.
    if (auto made = bench::fillRegister(dir.path(), cylinderCount); !made) std::abort();
    if (auto linked = bench::linkFills(dir.path(), cylinderCount); !linked) std::abort();
    auto opened = NewSaver((dir.path() / "tankwright.db").string());
    if (!opened) std::abort();
    saver = std::move(*opened);
  }
  ~SharedLog() { (void)saver->Close(); }
};

Saver& sharedSaver() {
  static SharedLog log;
  return *log.saver;
}

void list(benchmark::State& state, Saver& saver, std::int64_t offset, const std::string& search) {
  auto page = saver.ListMeasurements(
      {.limit = 20, .offset = offset, .search = search, .serialKey = {}, .cylinder = {}, .withCylinder = false, .withSignature = false});
  if (!page || page->items.size() != 20) state.SkipWithError("unexpected page");
  benchmark::DoNotOptimize(page);
}

// A page of 20 as the log view asks for it, with nothing written in between.
void BM_ListMeasurements(benchmark::State& state, std::int64_t offset, const char* search) {
  auto& saver = sharedSaver();
  for (auto _ : state) list(state, saver, offset, search);
}
BENCHMARK_CAPTURE(BM_ListMeasurements, first_page, 0, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListMeasurements, offset_50000, 50000, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListMeasurements, search_mu, 0, bench::searchText)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListMeasurements, search_mu_offset_10000, 10000, bench::searchText)
    ->Unit(benchmark::kMicrosecond);

// The same right after a write of ours: the total is counted afresh, and a
// deep page finds its way into the log anew. The write itself (a correction
// that changes nothing) is not timed.
void BM_ListMeasurementsAfterWrite(benchmark::State& state, std::int64_t offset, const char* search) {
  auto& saver = sharedSaver();
  const Correction correction{.TankPressure = 200, .Mod = 33, .Blender = "Anna Berger", .Customer = "Müller"};
  const auto correct = [&](Writes& writes) -> base::Result<Ending> {
    if (auto done = writes.correctFill("1", correction, std::nullopt, {}); !done) return std::unexpected(done.error());
    return Ending::commit;
  };
  for (auto _ : state) {
    state.PauseTiming();
    if (!saver.Write(correct)) state.SkipWithError("save failed");
    state.ResumeTiming();
    list(state, saver, offset, search);
  }
}
BENCHMARK_CAPTURE(BM_ListMeasurementsAfterWrite, first_page, 0, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListMeasurementsAfterWrite, offset_50000, 50000, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListMeasurementsAfterWrite, search_mu, 0, bench::searchText)->Unit(benchmark::kMicrosecond);

// A page of 20 of a period and a serial: 30 of the log's 69 days, and the
// serials with the key "sn000" (SN-00001 to SN-00099, about 430 fills of
// that month), at the start and 200 entries in, with nothing written in
// between and right after a write (the total counted afresh).
void BM_ListFiltered(benchmark::State& state, std::int64_t offset, bool afterWrite) {
  auto& saver = sharedSaver();
  constexpr std::int64_t logStart = 1600000000;
  const FillQuery query{.limit = 20,
                        .offset = offset,
                        .search = {},
                        .from = logStart + 20 * 86400,
                        .to = logStart + 50 * 86400,
                        .serialKey = "sn000",
                        .cylinder = {},
                        .withCylinder = false,
                        .withSignature = false};
  const Correction correction{.TankPressure = 200, .Mod = 33, .Blender = "Anna Berger", .Customer = "Müller"};
  const auto correct = [&](Writes& writes) -> base::Result<Ending> {
    if (auto done = writes.correctFill("1", correction, std::nullopt, {}); !done) return std::unexpected(done.error());
    return Ending::commit;
  };
  for (auto _ : state) {
    if (afterWrite) {
      state.PauseTiming();
      if (!saver.Write(correct)) state.SkipWithError("save failed");
      state.ResumeTiming();
    }
    auto page = saver.ListMeasurements(query);
    if (!page || page->items.size() != 20 || page->total < 300) state.SkipWithError("unexpected page");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK_CAPTURE(BM_ListFiltered, period_and_serial, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListFiltered, period_and_serial_offset_200, 200, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListFiltered, period_and_serial_after_write, 0, true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tankwright::storage
