#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/font_map_location.h"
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
  std::string error;
  auto options = ParsePreviewOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << kName << ": " << error << "\n" << talven::TryHelpLine(kName);
    return 2;
  }
  if (options->version) {
    std::cout << talven::VersionText(kName);
    return 0;
  }
  if (options->help) {
    std::cout << kUsage << "\nThe manual: man talven-preview.\n"
              << talven::ReportLine() << talven::VersionLine(kName);
    return 0;
  }
  // Without --fonts, the map the printers that draw pages read: the preview draws what they print.
  if (options->fonts.empty()) {
    options->fonts = talven::files::FindFontMap(talven::files::FontMapPlacesFromEnvironment()).path;
  }
  talven::files::RemoveTemporariesOnStop();
  const int status = RunPreview(*options, std::cerr);
  talven::render::ReleaseFontCaches();
  return status;
}
