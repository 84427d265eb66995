#include <string_view>

#include "common/notice.h"
#include "common/printer_commands.h"
#include "rulers/decipoint_ruler.h"
#include "rulers/programs.h"
#include "rulers/ruler.h"

namespace talven::rulers {
namespace {

constexpr std::string_view kNoTopMargin = "0";
constexpr std::string_view kTopMarginOfThreeLines = "3";

}  // namespace

void RunMirelo(Machine& m) {
  m.printer.Print({kEsc, TopMarginCommand(kNoTopMargin)});
  PrintDecipointRuler(m.printer);
  EjectPage(m.printer, TopMarginCommand(kTopMarginOfThreeLines));

  ShowClosingNotice(m.console, "MIRELO");
}

}  // namespace talven::rulers
