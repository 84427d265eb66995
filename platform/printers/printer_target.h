#pragma once

#include <memory>
#include <string>

#include "common/printer_port.h"
#include "platform/terminal/wait_notice.h"

namespace talven::printers {

/// The printer file used when TALVEN_PRINTER is not set.
inline constexpr const char* kDefaultPrinterFile = "LPT1.PRN";

/// The printer port for a TALVEN_PRINTER value (null or empty: the default file), made by the
/// form of the table of printer targets that the value has. A value that begins with a URI
/// scheme and a colon ("WORD:", "WORD://", the scheme in any case) takes the form of that
/// scheme; any other value is a path: a character device or a FIFO is a printer device, and so
/// is a missing /dev/lpN or /dev/usb/lpN (a printer that is switched off); any other path is a
/// file, appended. `job_title` (the program's name) names a print queue's job and begins the
/// lines a drawing printer writes on standard error; `wait_notice` (may be null, must
/// outlive the port) hears of a wait for another run's job. Null, with `*error` saying why (for
/// a scheme of no form: the forms there are), when the value names no usable printer; the
/// check is made before the dialogue, so that a wrong setting stops the program at its start.
std::unique_ptr<PrinterPort> MakePrinterPort(const char* target, const std::string& job_title,
                                             terminal::WaitNotice* wait_notice, std::string* error);

/// The lines of --help that describe TALVEN_PRINTER, its forms in this build, and the settings
/// that the forms read.
std::string PrinterTargetHelp();

/// The forms of TALVEN_PRINTER as the manual pages list them (man macros, one .TP entry each):
/// those of this build, or with `every_target` also those it was built without.
std::string PrinterTargetManual(bool every_target);

}  // namespace talven::printers
