#include <benchmark/benchmark.h>

#include "serialreader/parse_line.hpp"

namespace tankwright::serialreader {
namespace {

// The analyzer's own line, as the serial reader hands it over.
void BM_ParseLine(benchmark::State& state) {
  constexpr std::string_view line = "He  35.2 % O2  21.0 % Ti  22.5 ~C 998.4 hPa 2024/05/01 12:34:56";
  for (auto _ : state) benchmark::DoNotOptimize(ParseLine(line));
}
BENCHMARK(BM_ParseLine);

}  // namespace
}  // namespace tankwright::serialreader
