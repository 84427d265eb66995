#include "platform/printer_target.h"

#include "platform/file_port.h"

namespace talven {

std::unique_ptr<PrinterPort> MakePrinterPort(const char* target) {
  std::string path = (target && *target) ? target : kDefaultPrinterFile;
  return std::make_unique<FilePort>(path);
}

std::string PrinterTargetHelp() {
  return std::string("  TALVEN_PRINTER  where the printer output goes (default: the file ") +
         kDefaultPrinterFile +
         " in the\n"
         "                  current directory). A path to a file: the bytes are appended.\n";
}

}  // namespace talven
