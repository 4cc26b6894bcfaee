/*
 * Times writing one page of 20 fills as a JSON answer. pageOf20() builds the page once before the
 * timed loop; each pass then writes it into a fresh Response, so making and destroying that object
 * is part of the figure.
 */
#include <benchmark/benchmark.h>

#include "response/write_json.hpp"
#include "web/measurements/model.hpp"

namespace tankwright::web::measurements {
namespace {

storage::FillPage pageOf20() {
  storage::FillPage page;
  page.total = 100000;
  for (int i = 0; i < 20; ++i) {
    // Newest first, a minute apart: the last entry has Id 99981 and lies 19 * 60 = 1140 s before
    // the first.
    page.items.push_back({.Entry = {.Id = std::to_string(100000 - i),
                                    .Timestamp = 1714566896 - i * 60,
                                    .Oxygen = 20.9f,
                                    .Helium = 35.2f,
                                    .Temperature = 22.5f,
                                    .Pressure = 998.4f,
                                    .TankPressure = 232,
                                    .Mod = 33,
                                    .Blender = "Mia Mustermann",
                                    .Customer = "Jürgen Müller"},
                          .Extras = {},
                          .SignaturePath = {}});
  }
  return page;
}

// The list answer's body: what the server writes for every page request.
void BM_WriteJSON_PageOf20(benchmark::State& state) {
  const auto page = pageOf20();
  for (auto _ : state) {
    response::Response w;
    response::WriteJSON(w, 200, ListResponse{&page});
    benchmark::DoNotOptimize(w.body.data());
  }
}
BENCHMARK(BM_WriteJSON_PageOf20);

}  // namespace
}  // namespace tankwright::web::measurements
