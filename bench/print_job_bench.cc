// The time from a program's last printer statement to its job accepted by a local driverless
// printer (ippeveprinter in private namespaces, as the tests start it), for each way a job goes:
// the bytes unchanged, the pages drawn as PDF, and as PWG raster. Also the pdf: file printer.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>

#include "platform/printers/ipp_printer.h"
#include "platform/printers/job_port.h"
#include "platform/printers/pdf_target.h"
#include "render/pwg_raster.h"
#include "render/release_font_caches.h"
#include "render/render_to_memory.h"
#include "testing/driverless_printer.h"
#include "testing/fixture_streams.h"

namespace talven {
namespace {

namespace fixtures = render::testing;

printers::RenderSettings RulerFonts() {
  printers::RenderSettings settings;
  settings.fonts = {{12, {true, 10, 14, 0, "DejaVu Sans"}}, {5, {true, 10, 30, 3, "DejaVu Serif"}}};
  return settings;
}

std::string StreamOf(int which) {
  return which == 0 ? fixtures::MirelaStream("12", "")
                    : fixtures::VeldraTitleLabelStream("ABC", "5", "0");
}

// One job of `stream` to a driverless printer of its own that takes `formats`, called with the
// timing paused: the printer is started and the bytes are written (the first statement asks the
// printer what it takes) outside the timing, which covers the rest of the job up to its
// acceptance. Returns with the timing paused; false, the run skipped, when the printer did not
// start or the job failed.
bool TimeOneJob(benchmark::State& state, const char* formats, std::string stream) {
  auto printer = std::make_unique<testing::DriverlessPrinter>(formats, 0);
  if (!printer->ready()) {
    state.SkipWithError("the printer did not start");
    return false;
  }
  printers::IppAddress address;
  std::string error;
  ParseIppAddress(printer->uri(), &address, &error);
  printers::JobPort port(
      printers::MakeIppDestination(printer->uri(), address, "BENCH", RulerFonts()),
      [](const std::string&) {});
  port.Write(stream);
  std::string().swap(stream);  // the job keeps its own copy; this one is not its memory
  state.ResumeTiming();
  std::string message;
  const bool accepted = port.Finish(&message);
  state.PauseTiming();
  if (!accepted) state.SkipWithError(message.c_str());
  return accepted;
}

// Each iteration gets a printer of its own (started outside the timing), so that no job waits
// for the printer to finish the one before.
void BM_JobToDriverlessPrinter(benchmark::State& state, const char* formats) {
  if (!testing::InPrivateNetwork()) {
    state.SkipWithError("needs root and unshare for private namespaces");
    return;
  }
  const std::string stream = StreamOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    if (!TimeOneJob(state, formats, stream)) break;
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_JobToDriverlessPrinter, pcl, "application/vnd.hp-PCL")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK_CAPTURE(BM_JobToDriverlessPrinter, pdf, "application/pdf")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK_CAPTURE(BM_JobToDriverlessPrinter, pwg_raster, "image/pwg-raster")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// A long drawn job: N MIRELA pages as PWG raster. Its pages are drawn and encoded one at a
// time, so the process's peak memory (reported as peak_MB; run one count alone, with
// --benchmark_filter=PwgPages/200/, for the peak to be its own) stays that of a page or two.
void BM_PwgPages(benchmark::State& state) {
  if (!testing::InPrivateNetwork()) {
    state.SkipWithError("needs root and unshare for private namespaces");
    return;
  }
  const std::string page = StreamOf(0);
  for (auto _ : state) {
    state.PauseTiming();
    std::string stream;
    for (int64_t i = 0; i < state.range(0); ++i) stream += page;
    if (!TimeOneJob(state, "image/pwg-raster", std::move(stream))) break;
    state.ResumeTiming();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_PwgPages)->Arg(10)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PdfFile(benchmark::State& state) {
  const std::string stream = StreamOf(static_cast<int>(state.range(0)));
  const auto path = std::filesystem::temp_directory_path() / "talven-bench.pdf";
  for (auto _ : state) {
    printers::JobPort port(printers::MakePdfDestination(path.string(), RulerFonts()),
                           [](const std::string&) {});
    port.Write(stream);
    std::string message;
    if (!port.Finish(&message)) state.SkipWithError(message.c_str());
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_PdfFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two halves of a raster job: drawing the page in grey, and encoding it.
void BM_DrawGreyPage(benchmark::State& state) {
  const std::string stream = StreamOf(0);
  render::RenderSummary summary;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        render::RenderGrey(stream, render::kLetter, RulerFonts().fonts, 300, &summary));
  }
}
BENCHMARK(BM_DrawGreyPage)->Unit(benchmark::kMillisecond);

void BM_EncodePwgPage(benchmark::State& state) {
  render::RenderSummary summary;
  const auto pages =
      render::RenderGrey(StreamOf(0), render::kLetter, RulerFonts().fonts, 300, &summary);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        render::EncodePwgRaster(pages, {300, render::PwgType::kBlack1, "na_letter_8.5x11in"}));
  }
}
BENCHMARK(BM_EncodePwgPage)->Unit(benchmark::kMillisecond);

// A raster job's pages drawn and encoded, as the job does it (on all cores, or on one thread with
// threads = 1), into memory: one page of the ruler or the label, or 50 ruler pages.
void BM_RenderPwgRaster(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  std::string stream;
  for (int i = 0; i < (which == 2 ? 50 : 1); ++i) stream += StreamOf(which == 1 ? 1 : 0);
  const render::PwgPageKind kind{300, render::PwgType::kBlack1, "na_letter_8.5x11in"};
  for (auto _ : state) {
    std::string raster;
    render::StringPwgOutput output(raster);
    render::RenderSummary summary;
    std::string error;
    if (!render::RenderPwgRaster(stream, render::kLetter, RulerFonts().fonts, kind,
                                 static_cast<int>(state.range(1)), 20u << 20, output, &summary,
                                 &error)) {
      state.SkipWithError(error.c_str());
    }
    benchmark::DoNotOptimize(raster);
  }
}
BENCHMARK(BM_RenderPwgRaster)
    ->ArgsProduct({{0, 1, 2}, {1, 2, 4, 0}})
    ->ArgNames({"page", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace talven

int main(int argc, char** argv) {
  talven::testing::EnterPrivateNetwork(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  talven::render::ReleaseFontCaches();
  return 0;
}
