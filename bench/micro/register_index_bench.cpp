#include <string>

#include <benchmark/benchmark.h>

#include "cylinders/serial.hpp"
#include "storage/register_index.hpp"
#include "support/sample_log.hpp"

namespace tankwright::storage {
namespace {

constexpr int registerSize = 10000;

// The register of the load benchmark (ten owners, every tenth cylinder
// Hannah Koch's), or the same with every owner a different one.
RegisterIndex sampleIndex(bool ownersDistinct) {
  RegisterIndex index;
  index.reset(1);
  for (int i = 1; i <= registerSize; ++i) {
    std::string owner(bench::registerOwner(i));
    if (ownersDistinct) owner += " " + std::to_string(i);
    const auto serial = bench::registerSerial(i);
    index.add(i, serial, cylinders::serialKey(serial), owner);
  }
  return index;
}

// One page of a search in the register, the index already made.
void BM_RegisterSearch(benchmark::State& state, const char* search, std::int64_t offset, bool ownersDistinct) {
  auto index = sampleIndex(ownersDistinct);
  for (auto _ : state) {
    auto found = index.find(search, 20, offset);
    benchmark::DoNotOptimize(found);
  }
}
// Matches 1,000 of 10,000 (every tenth owner).
BENCHMARK_CAPTURE(BM_RegisterSearch, koch, "koch", 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegisterSearch, koch_offset_980, "koch", 980, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegisterSearch, koch_owners_distinct, "koch", 0, true)->Unit(benchmark::kMicrosecond);
// A serial as it is typed: one match.
BENCHMARK_CAPTURE(BM_RegisterSearch, serial, "sn-04711", 0, false)->Unit(benchmark::kMicrosecond);
// One letter: most cylinders.
BENCHMARK_CAPTURE(BM_RegisterSearch, letter_e, "e", 0, false)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tankwright::storage
