// The programs built without libcups: the ipp:, ipps: and cups-pdf: printers are refused when
// the program starts, so these are never called.
#include "platform/printers/ipp_printer.h"

namespace talven::printers {

std::unique_ptr<JobDestination> MakeIppDestination(std::string, IppAddress, std::string,
                                                   RenderSettings, int) {
  return nullptr;
}

std::unique_ptr<JobDestination> MakeCupsPdfDestination(std::string, std::string, RenderSettings,
                                                       int) {
  return nullptr;
}

}  // namespace talven::printers
