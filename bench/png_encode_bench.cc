// Encodes letter pages at 300 dpi as PNG, as the preview does once a page is drawn: a blank page
// and the dot ruler's page, on one thread and on one per processor. Prints the file size of each
// beside the time, and fails when the bytes differ between the two thread counts.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "render/cairo_canvas.h"
#include "render/page_output.h"
#include "render/pcl_interpreter.h"
#include "render/png_writer.h"
#include "render/task_pool.h"
#include "testing/fixture_streams.h"

namespace talven::render {
namespace {

using Surface = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;

/// An ink page (A8) of the stream's first page, as the preview draws it; blank when empty.
Surface InkPage(const std::string& stream) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 2550, 3300), cairo_surface_destroy);
  if (stream.empty()) return surface;
  MemoryPages pages;
  {
    CairoCanvas canvas(pages, false);
    PclInterpreter interpreter(canvas, kLetter, {{12, {true, 10, 14, 0, "DejaVu Sans"}}});
    interpreter.Run(stream);
  }
  const PixelPage& page = pages.pages().at(0);
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < page.height && y < 3300; ++y) {
    for (int x = 0; x < page.width && x < 2550; ++x) {
      data[static_cast<size_t>(y) * stride + x] = static_cast<unsigned char>(255 - page.At(x, y));
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

void Encode(benchmark::State& state, const std::string& stream) {
  const Surface page = InkPage(stream);
  TaskPool one(1);
  std::string serial;
  EncodePagePng(page.get(), 300, one, serial);
  // The first page on a new pool also starts its threads, as a preview of one page does.
  TaskPool pool(state.range(0) == 1 ? 1 : TaskPool::DefaultThreads());
  std::string png;
  const auto start = std::chrono::steady_clock::now();
  EncodePagePng(page.get(), 300, pool, png);
  state.counters["first_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (auto _ : state) {
    EncodePagePng(page.get(), 300, pool, png);
    benchmark::DoNotOptimize(png.data());
  }
  if (png != serial) state.SkipWithError("the bytes differ from one thread's");
  state.counters["bytes"] = static_cast<double>(png.size());
}

void BM_BlankPage(benchmark::State& state) { Encode(state, ""); }
void BM_RulerPage(benchmark::State& state) { Encode(state, testing::MirelaStream("12", "")); }

BENCHMARK(BM_BlankPage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RulerPage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talven::render

BENCHMARK_MAIN();
