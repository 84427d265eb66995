#pragma once

#include <memory>
#include <string>

#include "common/printer_port.h"
#include "platform/terminal/wait_notice.h"

namespace talven::printers {

/// The printer file used when TALVEN_PRINTER is not set.
inline constexpr const char* kDefaultPrinterFile = "LPT1.PRN";

/// The printer port for a TALVEN_PRINTER value (null or empty: the default file):
/// "socket://HOST[:PORT]" a network printer, "cups:QUEUE", "cups:QUEUE/INSTANCE" or "cups:" a
/// CUPS queue, a character device or a FIFO a printer device, and so is a missing /dev/lpN or
/// /dev/usb/lpN (a printer that is switched off); any other path is a file, appended.
/// `job_title` names a print queue's job; `wait_notice` (may be null, must outlive the port)
/// hears of a wait for another run's job. Null, with `*error` saying why, when the value names
/// no usable printer.
std::unique_ptr<PrinterPort> MakePrinterPort(const char* target, const std::string& job_title,
                                             terminal::WaitNotice* wait_notice, std::string* error);

/// The lines of --help that describe the printer targets.
std::string PrinterTargetHelp();

}  // namespace talven::printers
