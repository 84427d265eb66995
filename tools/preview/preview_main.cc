#include <iostream>
#include <string>
#include <vector>

#include "preview_options.h"
#include "release_font_caches.h"
#include "run_preview.h"
#include "temporary_files.h"

int main(int argc, char** argv) {
  using namespace talven::preview;
  std::string error;
  const auto options = ParsePreviewOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "talven-preview: " << error << "\n" << kUsage;
    return 2;
  }
  if (options->help) {
    std::cout << kUsage;
    return 0;
  }
  RemoveTemporariesOnSignals();
  const int status = RunPreview(*options, std::cerr);
  ReleaseFontCaches();
  return status;
}
