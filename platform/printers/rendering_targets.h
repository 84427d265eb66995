#pragma once

#include <memory>
#include <string>

#include "common/printer_port.h"

namespace talven::printers {

/// Whether a TALVEN_PRINTER value names a printer that takes whole documents: "pdf:FILE",
/// "ipp://...", "ipps://...", "cups-pdf:QUEUE" or "view:".
bool IsRenderingTarget(const std::string& target);

/// The port for such a value, its font map read (TALVEN_FONTS, else
/// $XDG_CONFIG_HOME/talven/fonts.map); null with `*error` when the value or the font map is
/// not usable.
std::unique_ptr<PrinterPort> MakeRenderingPort(const std::string& target,
                                               const std::string& job_title, std::string* error);

/// The lines of --help that describe these printers.
std::string RenderingTargetHelp();

}  // namespace talven::printers
