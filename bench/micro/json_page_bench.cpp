#include <benchmark/benchmark.h>

#include "response/write_json.hpp"
#include "web/measurements/model.hpp"

namespace tankwright::web::measurements {
namespace {

ListResponse pageOf20() {
  ListResponse page;
  page.Total = 100000;
  for (int i = 0; i < 20; ++i) {
    page.Items.push_back(JsonMeasurement{
        .Id = std::to_string(100000 - i),
        .Timestamp = 1714566896 - i * 60,
        .Helium = 35.2f,
        .Oxygen = 20.9f,
        .Temperature = 22.5f,
        .Pressure = 998.4f,
        .TankPressure = 232,
        .Mod = 33,
        .Blender = "Mia Mustermann",
        .Customer = "Jürgen Müller",
        .CylinderId = {},
        .Extras = {},
    });
  }
  return page;
}

// The list answer's body: what the server writes for every page request.
void BM_WriteJSON_PageOf20(benchmark::State& state) {
  const auto page = pageOf20();
  for (auto _ : state) {
    response::Response w;
    response::WriteJSON(w, 200, page);
    benchmark::DoNotOptimize(w.body.data());
  }
}
BENCHMARK(BM_WriteJSON_PageOf20);

}  // namespace
}  // namespace tankwright::web::measurements
