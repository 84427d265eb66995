#pragma once

#include <memory>
#include <string>

#include "common/printer_port.h"
#include "platform/printers/job_port.h"
#include "platform/printers/render_settings.h"

namespace talven::printers {

/// Makes the destination of a printer that takes whole documents from a TALVEN_PRINTER value
/// that its form has already checked, with the font map to draw the pages by.
using DestinationFactory = std::unique_ptr<JobDestination> (*)(const std::string& target,
                                                               const std::string& job_title,
                                                               RenderSettings settings);

/// The port of such a printer: the font map read (TALVEN_FONTS, else
/// $XDG_CONFIG_HOME/talven/fonts.map) and handed to `make`, the run's bytes handed to its
/// destination at the end; null with `*why` when the font map is not usable.
std::unique_ptr<PrinterPort> MakeRenderingPort(const std::string& target,
                                               const std::string& job_title,
                                               DestinationFactory make, std::string* why);

}  // namespace talven::printers
