#pragma once

#include <memory>
#include <string>

#include "common/printer_port.h"

namespace talven {

/// The printer file used when TALVEN_PRINTER is not set.
inline constexpr const char* kDefaultPrinterFile = "LPT1.PRN";

/// The printer port for a TALVEN_PRINTER value (null or empty: the default file).
std::unique_ptr<PrinterPort> MakePrinterPort(const char* target);

/// The lines of --help that describe the printer targets.
std::string PrinterTargetHelp();

}  // namespace talven
