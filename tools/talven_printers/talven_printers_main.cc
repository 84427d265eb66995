// talven-printers: lists what the programs can print on, the CUPS queues and the driverless
// printers on the network, each with the TALVEN_PRINTER value that reaches it and whether it
// takes the DeskJet's PCL as it is.

#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printers/printer_list.h"
#include "talven_version.h"

namespace {

constexpr const char kName[] = "talven-printers";
constexpr const char kUsage[] = "usage: talven-printers [--wait SECONDS]\n";

constexpr const char kHelp[] =
    "usage: talven-printers [--wait SECONDS]\n"
    "\n"
    "Lists what the programs can print on: the queues of the CUPS scheduler (the one lpstat\n"
    "uses) and the driverless printers that DNS-SD finds on the network within SECONDS (1 to\n"
    "60, default 3). Each line gives the TALVEN_PRINTER value that prints there, whether the\n"
    "printer takes the DeskJet's PCL as it is (yes, no, or ? for a printer that did not say),\n"
    "and what it is. A printer that takes no PCL gets the pages drawn, as talven-preview draws\n"
    "them.\n"
    "\n"
    "talven-printers --version shows the version. The manual: man talven-printers.\n";

constexpr int kAnswerMs = 5000;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::cout << kHelp << talven::VersionLine(kName);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << talven::VersionLine(kName);
    return 0;
  }
  int seconds = 3;
  if (args.size() == 2 && args[0] == "--wait") {
    const auto [end, result] =
        std::from_chars(args[1].data(), args[1].data() + args[1].size(), seconds);
    if (result != std::errc() || end != args[1].data() + args[1].size() || seconds < 1 ||
        seconds > 60) {
      std::cerr << "talven-printers: --wait takes a number of seconds from 1 to 60\n";
      return 2;
    }
  } else if (!args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  std::vector<talven::printers::ListedPrinter> printers;
  std::vector<std::string> notes;
  std::string error;
  if (!talven::printers::ListPrinters(seconds * 1000, kAnswerMs, &printers, &notes, &error)) {
    std::cerr << "talven-printers: " << error << "\n";
    return 1;
  }
  for (const std::string& note : notes) std::cerr << "talven-printers: " << note << "\n";
  if (printers.empty()) {
    std::cerr << "talven-printers: no CUPS queue and no printer on the network; a printer on a "
                 "USB or parallel port is /dev/usb/lp0 or /dev/lp0\n";
    return 0;
  }
  std::cout << talven::printers::FormatPrinterList(printers);
  return 0;
}
