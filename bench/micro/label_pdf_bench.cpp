/*
 * Times the rendering of a label to PDF and to SVG, for the same three templates and with the same
 * data apart from the template's name. payloadFor() builds the payload before the timed loop; each
 * pass renders it anew, and a failure ends the benchmark with the error's message.
 */
#include <benchmark/benchmark.h>

#include "printing/generate_pdf.hpp"
#include "printing/generate_svg.hpp"

namespace tankwright::printing {
namespace {

PrintPayload payloadFor(std::string templateName) {
  PrintPayload payload;
  payload.MetaData = {std::move(templateName), "LabelPDF", 100, 160, "Tauchbasis Müller"};
  payload.Overwrite.Timestamp = 1714566896;
  payload.Overwrite.Oxygen = 32;
  payload.Overwrite.Helium = 0;
  payload.Overwrite.Mod = 33;
  payload.Overwrite.Customer = "Jürgen Müller";
  // Values are matched to members by position, so their order must follow the struct. They differ
  // from Overwrite in places: the time is 3600 s earlier and oxygen is 32.4 instead of 32.
  payload.Orig = {std::nullopt, 1714563296, 32.4f, 0, 21.5f, 1013.25f, 232, 32, "Hans Straße", "Jürgen Müller"};
  return payload;
}

// A whole job's rendering: template, page, text, PDF bytes.
void BM_GeneratePDF(benchmark::State& state, const char* templateName) {
  const auto payload = payloadFor(templateName);
  for (auto _ : state) {
    auto bytes = GeneratePDF(payload);
    if (!bytes) {
      state.SkipWithError(bytes.error().message().c_str());
      // SkipWithError does not leave the loop by itself; without the break the pass would go on to
      // a result that holds no bytes.
      break;
    }
    benchmark::DoNotOptimize(bytes->data());
  }
}
// The second argument names the case in the output, the third is the templateName passed to the
// function.
BENCHMARK_CAPTURE(BM_GeneratePDF, analyze_label, "analyze_label")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GeneratePDF, tank_label_mod, "tank_label_mod")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GeneratePDF, tank_label_owner, "tank_label_owner")->Unit(benchmark::kMicrosecond);

// The same label as the page's preview: template, page, text, SVG text.
void BM_GenerateSVG(benchmark::State& state, const char* templateName) {
  const auto payload = payloadFor(templateName);
  for (auto _ : state) {
    auto svg = GenerateSVG(payload);
    if (!svg) {
      state.SkipWithError(svg.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(svg->data());
  }
}
BENCHMARK_CAPTURE(BM_GenerateSVG, analyze_label, "analyze_label")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateSVG, tank_label_mod, "tank_label_mod")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateSVG, tank_label_owner, "tank_label_owner")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tankwright::printing
