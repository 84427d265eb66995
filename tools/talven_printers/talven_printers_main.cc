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

// Parses the command line, asks ListPrinters once for everything there is to print on, and writes
// the formatted list to standard output. Arguments are handled left to right, so --help or
// --version ends the run at once, and a bad argument before it wins with exit status 2. Notes and
// errors go to standard error, which keeps the list clean for a pipe. A failed listing exits with
// 1, while finding no printer still counts as success.
constexpr const char kName[] = "talven-printers";
constexpr const char kHelp[] =
    "Usage: talven-printers [--wait SECONDS]\n"
    "Lists what the programs can print on: the queues of the CUPS scheduler (the one\n"
    "lpstat uses) and the IPP printers that DNS-SD finds on the network within\n"
    "SECONDS (1 to 60, default 3). Each line gives the TALVEN_PRINTER value that\n"
    "prints there, whether the printer takes the DeskJet's PCL as it is (yes, no, or\n"
    "? for a printer that did not say), and what it is. A printer that takes no PCL\n"
    "gets the pages drawn, as talven-preview draws them.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and the licence, and exit\n"
    "\n"
    "The manual: man talven-printers.\n";

// In milliseconds, and not changed by --wait, which sets only the first argument of ListPrinters.
constexpr int kAnswerMs = 5000;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  int seconds = 3;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kHelp << talven::ReportLine() << talven::VersionLine(kName);
      return 0;
    }
    if (arg == "--version") {
      std::cout << talven::VersionText(kName);
      return 0;
    }
    std::string_view value;
    // A last "--wait" with no value after it fails the bounds test and drops to the error branch,
    // which words that case separately.
    if (arg == "--wait" && i + 1 < args.size()) {
      value = args[++i];
    } else if (arg.starts_with("--wait=")) {
      value = arg.substr(7);
    } else {
      std::cerr << kName << ": "
                << (arg == "--wait"         ? std::string("option '--wait' requires an argument")
                    : arg.starts_with("--") ? "unrecognized option '" + std::string(arg) + "'"
                    : arg.starts_with("-") && arg.size() > 1
                        ? "invalid option -- '" + std::string(arg.substr(1, 1)) + "'"
                        : "extra operand '" + std::string(arg) + "'")
                << "\n"
                << talven::TryHelpLine(kName);
      return 2;
    }
    // from_chars needs no terminating null, so it can read a string_view directly. It stops at the
    // first non-digit without an error, so "5s" is caught only by comparing end; an empty or
    // overflowing value sets result instead.
    const auto [end, result] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (result != std::errc() || end != value.data() + value.size() || seconds < 1 ||
        seconds > 60) {
      std::cerr << kName << ": --wait takes a number of seconds from 1 to 60\n"
                << talven::TryHelpLine(kName);
      return 2;
    }
  }
  std::vector<talven::printers::ListedPrinter> printers;
  std::vector<std::string> notes;
  std::string error;
  // The range check above caps the product at 60000, well within an int.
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
