#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/posix_disk_writer.h"
#include "render/release_font_caches.h"
#include "talven_version.h"
#include "tools/preview/preview_options.h"
#include "tools/preview/run_preview.h"

namespace {

constexpr char kName[] = "talven-preview";

}  // namespace

int main(int argc, char** argv) {
  using namespace talven::preview;
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << talven::VersionLine(kName);
    return 0;
  }
  std::string error;
  const auto options = ParsePreviewOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "talven-preview: " << error << "\n" << kUsage;
    return 2;
  }
  if (options->help) {
    std::cout << kUsage << "  --version  show the version\n\nThe manual: man talven-preview.\n"
              << talven::VersionLine(kName);
    return 0;
  }
  talven::files::RemoveTemporariesOnStop();
  const int status = RunPreview(*options, std::cerr);
  talven::render::ReleaseFontCaches();
  return status;
}
