#include <array>
#include <utility>

#include <benchmark/benchmark.h>

#include "mod/calculate_mod.hpp"

namespace tankwright::mod {
namespace {

// Air, nitrox and trimix mixes; one call per mix.
void BM_CalculateMOD(benchmark::State& state) {
  constexpr std::array<std::pair<float, float>, 6> mixes = {{
      {21, 0}, {32, 0}, {36, 0}, {18, 45}, {10.5f, 70}, {100, 0},
  }};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [oxygen, helium] = mixes[i++ % mixes.size()];
    benchmark::DoNotOptimize(CalculateMOD(oxygen, helium));
  }
}
BENCHMARK(BM_CalculateMOD);

}  // namespace
}  // namespace tankwright::mod
