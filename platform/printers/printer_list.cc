/*
 * Lays out the listing in two passes over the printers: the first finds the widest setting, the
 * second pads every line to it, the heading included.
 */
#include "platform/printers/printer_list.h"

#include <algorithm>
#include <cstring>

namespace talven::printers {

std::string FormatPrinterList(const std::vector<ListedPrinter>& printers) {
  // Starting from the heading's 14 characters, short settings still line up: "cups:lp" is padded
  // to 16, and descriptions begin after 21.
  size_t width = std::strlen("TALVEN_PRINTER");
  for (const ListedPrinter& p : printers) width = std::max(width, p.setting.size());
  const auto line = [&](const std::string& setting, const std::string& pcl,
                        const std::string& what) {
    std::string text = setting;
    text.resize(width + 2, ' ');
    std::string column = pcl;
    column.resize(5, ' ');
    return text + column + what + "\n";
  };
  std::string text = line("TALVEN_PRINTER", "PCL", "PRINTER");
  for (const ListedPrinter& p : printers) text += line(p.setting, p.takes_pcl, p.description);
  return text;
}

}  // namespace talven::printers
