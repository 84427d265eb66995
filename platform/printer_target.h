#pragma once

#include <memory>
#include <string>

#include "common/printer_port.h"

namespace talven {

/// The printer file used when TALVEN_PRINTER is not set.
inline constexpr const char* kDefaultPrinterFile = "LPT1.PRN";

/// The printer port for a TALVEN_PRINTER value (null or empty: the default file):
/// "socket://HOST[:PORT]" a network printer, "cups:QUEUE" or "cups:" a CUPS queue, a path
/// under /dev/ or of a character device or FIFO a printer device, any other path a file.
/// `job_title` names a print queue's job. Null, with `*error` saying why, when the value
/// names no usable printer.
std::unique_ptr<PrinterPort> MakePrinterPort(const char* target, const std::string& job_title,
                                             std::string* error);

/// The lines of --help that describe the printer targets.
std::string PrinterTargetHelp();

}  // namespace talven
