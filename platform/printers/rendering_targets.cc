#include "platform/printers/rendering_targets.h"

#include <cstdio>
#include <cstdlib>

namespace talven::printers {
namespace {

void NoteOnStandardError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace

std::unique_ptr<PrinterPort> MakeRenderingPort(const std::string& target,
                                               const std::string& job_title,
                                               DestinationFactory make, std::string* why) {
  RenderSettings settings;
  if (!LoadRenderSettings(std::getenv("TALVEN_FONTS"), std::getenv("XDG_CONFIG_HOME"),
                          std::getenv("HOME"), &settings, why)) {
    return nullptr;
  }
  return std::make_unique<JobPort>(make(target, job_title, std::move(settings)),
                                   NoteOnStandardError);
}

}  // namespace talven::printers
