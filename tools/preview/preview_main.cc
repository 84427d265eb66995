#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/font_map_location.h"
#include "platform/files/posix_disk_writer.h"
#include "platform/signals/stop_request.h"
#include "render/font_map.h"
#include "render/release_font_caches.h"
#include "talven_version.h"
#include "tools/preview/preview_options.h"
#include "tools/preview/run_preview.h"
#include "tools/preview/show_preview.h"

namespace {

constexpr char kName[] = "talven-preview";

int Preview(int argc, char** argv) {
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
    std::cout << kUsage << "\nINPUT is a regular file or a pipe (- for standard input) of at most "
              << kMostInputBytes / (1 << 20) << " MiB;\na font map at most "
              << talven::render::kMostFontMapBytes / (1 << 20) << " MiB.\n"
              << "The manual: man talven-preview.\n"
              << talven::ReportLine() << talven::VersionLine(kName);
    return 0;
  }
  // Without --fonts, the map the printers that draw pages read: the preview draws what they print.
  if (options->fonts.empty()) {
    options->fonts = talven::files::FindFontMap(talven::files::FontMapPlacesFromEnvironment()).path;
  }
  signal(SIGXFSZ, SIG_IGN);  // past the file-size limit a write fails: no page is kept
  // Each PNG page keeps its file open until all are in place: as many as the system allows.
  rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (options->show) {
    if (isatty(STDOUT_FILENO) == 0) {
      std::cerr << "talven-preview: --show needs a terminal on standard output\n";
      return 2;
    }
    // The keys come from the terminal itself when the standard input is something else.
    const int tty_fd =
        isatty(STDIN_FILENO) != 0 ? STDIN_FILENO : open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty_fd < 0) {
      std::cerr << "talven-preview: --show needs a terminal to read the keys from\n";
      return 2;
    }
    talven::signals::InstallStopHandlers();
    const int status = ShowPreview(*options, tty_fd, STDOUT_FILENO, std::cerr);
    talven::render::ReleaseFontCaches();
    if (status > 128) {
      // The parent learns that the program was stopped by the signal.
      signal(status - 128, SIG_DFL);
      raise(status - 128);
    }
    return status;
  }
  talven::files::RemoveTemporariesOnStop();
  int status = 1;
  try {
    status = RunPreview(*options, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "talven-preview: not enough memory to draw " << options->input << "\n";
  } catch (const std::exception& failure) {
    std::cerr << "talven-preview: " << options->input << ": " << failure.what() << "\n";
  }
  talven::render::ReleaseFontCaches();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // No exception ends the program unreported, also before the drawing.
  try {
    return Preview(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "talven-preview: not enough memory\n";
  } catch (const std::exception& failure) {
    std::cerr << "talven-preview: " << failure.what() << "\n";
  }
  return 1;
}
