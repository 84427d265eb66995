// The listing of printers in a build without libcups: there is nothing it can ask.
#include "platform/printers/printer_list.h"

namespace talven::printers {

bool ListPrinters(int, int, std::vector<ListedPrinter>*, std::vector<std::string>*,
                  std::string* error) {
  *error = "these programs were built without CUPS: only files, devices and socket:// printers";
  return false;
}

}  // namespace talven::printers
