/*
 * Joins what a page-drawing printer needs: the user's paper is set first, then the font map is
 * loaded into the same settings; a job port takes ownership of the destination for its bytes.
 */
#include "platform/printers/rendering_targets.h"

namespace talven::printers {

bool ReadRenderSettings(RenderSettings* settings, std::string* why) {
  settings->paper = ReadUserPaper();
  return LoadRenderSettings(files::FontMapPlacesFromEnvironment(), settings, why);
}

std::unique_ptr<PrinterPort> MakeRenderingPort(std::unique_ptr<JobDestination> destination,
                                               const std::string& program,
                                               terminal::WaitNotice* wait_notice) {
  return std::make_unique<JobPort>(std::move(destination), NoteToStandardError(program),
                                   wait_notice);
}

}  // namespace talven::printers
