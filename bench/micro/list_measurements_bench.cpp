#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "storage/saver.hpp"
#include "support/sample_log.hpp"
#include "support/scratch_dir.hpp"

namespace tankwright::storage {
namespace {

constexpr int logSize = 100000;

// One log of 100,000 entries for the whole run, opened the way the program
// opens it.
struct SharedLog {
  bench::ScratchDir dir;
  std::unique_ptr<Saver> saver;

  SharedLog() {
    if (auto filled = bench::fillLog(dir.path(), logSize); !filled) std::abort();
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
      {.limit = 20, .offset = offset, .search = search, .cylinder = {}, .withCylinder = false, .withSignature = false});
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

}  // namespace
}  // namespace tankwright::storage
