// Renders the dot ruler's page, once or as a stream of many pages, through the whole preview
// (stream file in, PNG or PDF files out) and prints the time per page, the peak memory of the
// process and the size of the files. One configuration per run, so that the peak is its own.
// Usage: talven_preview_page_bench [-jN] png|pdf PAGES [REPEATS [STREAM]]
// With STREAM (a captured print file, such as a driver's), that file is drawn PAGES times over
// instead of the ruler. -jN encodes PNG pages on N threads (default: one per processor).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "render/release_font_caches.h"
#include "testing/fixture_streams.h"
#include "tools/preview/run_preview.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  using namespace talven::render;
  int jobs = 0;
  if (argc > 1 && std::string(argv[1]).rfind("-j", 0) == 0) {
    jobs = std::max(1, std::atoi(argv[1] + 2));
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s [-jN] png|pdf PAGES [REPEATS [STREAM]]\n", argv[0]);
    return 2;
  }
  const std::string format = argv[1];
  const int pages = std::max(1, std::atoi(argv[2]));
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

  char dir_template[] = "/tmp/talven-page-bench-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) return 1;
  const fs::path dir(dir_template);
  std::string page = testing::MirelaStream("12", "");
  if (argc > 4) {
    std::ifstream in(argv[4], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[4]);
      return 1;
    }
    page.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string stream;
  for (int i = 0; i < pages; ++i) stream += page;
  std::string().swap(page);
  std::ofstream(dir / "RULER.PRN", std::ios::binary) << stream;
  std::string().swap(stream);  // the preview reads its own copy; this one is not its memory
  std::ofstream(dir / "fonts.map") << "12 proportional 14 0 DejaVu Sans\n";

  talven::preview::PreviewOptions options;
  options.input = (dir / "RULER.PRN").string();
  options.output = (dir / ("ruler." + format)).string();
  options.fonts = (dir / "fonts.map").string();
  options.dpi = 300;
  options.max_pages = pages;
  options.jobs = jobs;

  std::vector<double> seconds;
  std::vector<double> cpu_seconds;
  uintmax_t bytes = 0;
  for (int r = 0; r < repeats; ++r) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == "." + format) fs::remove(entry.path());
    }
    std::ostringstream log;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    const int status = talven::preview::RunPreview(options, log);
    cpu_seconds.push_back(static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (status != 0) {
      std::fprintf(stderr, "%s", log.str().c_str());
      return 1;
    }
    bytes = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == "." + format) bytes += entry.file_size();
    }
  }
  std::sort(seconds.begin(), seconds.end());
  std::sort(cpu_seconds.begin(), cpu_seconds.end());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "%s, %d page(s): %.1f ms per page (%.1f ms of processor time; median of %d runs), "
      "peak %.1f MB, %.1f KB per page\n",
      format.c_str(), pages, seconds[seconds.size() / 2] * 1000 / pages,
      cpu_seconds[cpu_seconds.size() / 2] * 1000 / pages, repeats, usage.ru_maxrss / 1024.0,
      bytes / 1024.0 / pages);
  fs::remove_all(dir);
  ReleaseFontCaches();
  return 0;
}
