#include "platform/printers/rendering_targets.h"

#include <cstdlib>

namespace talven::printers {

bool ReadRenderSettings(RenderSettings* settings, std::string* why) {
  settings->paper = ReadUserPaper();
  return LoadRenderSettings(std::getenv("TALVEN_FONTS"), std::getenv("XDG_CONFIG_HOME"),
                            std::getenv("HOME"), settings, why);
}

std::unique_ptr<PrinterPort> MakeRenderingPort(std::unique_ptr<JobDestination> destination) {
  return std::make_unique<JobPort>(std::move(destination), WriteNoteToStandardError);
}

}  // namespace talven::printers
