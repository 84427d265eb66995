#pragma once

#include <memory>
#include <string>

#include "common/printer_port.h"
#include "platform/printers/job_port.h"
#include "platform/printers/render_settings.h"

namespace talven::printers {

/// The font map of the printers that draw pages, read from where the environment says
/// (files::FindFontMap), and the user's paper (ReadUserPaper); false with `*why` when the map
/// is not usable.
bool ReadRenderSettings(RenderSettings* settings, std::string* why);

/// The port of a printer that takes whole documents: the run's bytes go to `destination` when
/// the program ends, and its lines for the user to standard error, after the name `program`;
/// a wait for the job to be printed is told to `wait_notice` (may be null).
std::unique_ptr<PrinterPort> MakeRenderingPort(std::unique_ptr<JobDestination> destination,
                                               const std::string& program,
                                               terminal::WaitNotice* wait_notice = nullptr);

}  // namespace talven::printers
