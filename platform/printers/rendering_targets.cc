#include "platform/printers/rendering_targets.h"

#include <cstdlib>

namespace talven::printers {

bool ReadRenderSettings(RenderSettings* settings, std::string* why) {
  return LoadRenderSettings(std::getenv("TALVEN_FONTS"), std::getenv("XDG_CONFIG_HOME"),
                            std::getenv("HOME"), settings, why);
}

std::unique_ptr<PrinterPort> MakeRenderingPort(std::unique_ptr<JobDestination> destination,
                                               terminal::WaitNotice* wait_notice) {
  return std::make_unique<JobPort>(std::move(destination), WriteNoteToStandardError, wait_notice);
}

}  // namespace talven::printers
