// Renders a full dot-ruler page, as the ruler program sends it, to PNG and to PDF.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "render/cairo_canvas.h"
#include "render/page_output.h"
#include "render/pcl_interpreter.h"
#include "testing/fixture_streams.h"
#include "tools/preview/replacing_page_file.h"

namespace talven::render {
namespace {

const FontMap kFonts = {{12, {true, 10, 14, 0, "DejaVu Sans"}}};

void RenderRuler(benchmark::State& state, const std::string& suffix) {
  const std::string stream = testing::MirelaStream("12", "");
  const std::string path =
      (std::filesystem::temp_directory_path() / ("talven-preview-bench" + suffix)).string();
  for (auto _ : state) {
    std::unique_ptr<PageOutput> output;
    if (suffix == ".png") {
      output = std::make_unique<PngPages>(path, static_cast<int>(state.range(0)),
                                          preview::ReplacingPageFiles());
    } else {
      output = std::make_unique<PdfDocument>(path, preview::ReplacingPageFiles());
    }
    {
      CairoCanvas canvas(*output, false);
      PclInterpreter interpreter(canvas, kLetter, kFonts);
      interpreter.Run(stream);
    }
    if (!output->Close()) state.SkipWithError(output->error().c_str());
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_RulerToPng(benchmark::State& state) { RenderRuler(state, ".png"); }
void BM_RulerToPdf(benchmark::State& state) { RenderRuler(state, ".pdf"); }

BENCHMARK(BM_RulerToPng)->Arg(300)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RulerToPdf)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talven::render

BENCHMARK_MAIN();
