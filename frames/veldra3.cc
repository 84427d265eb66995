#include "common/notice.h"
#include "common/printer_commands.h"
#include "frames/frame_printer.h"
#include "frames/programs.h"

namespace talven::frames {

void RunVeldra3(Machine& m) {
  Console& console = m.console;
  console.Cls();
  console.Print();
  console.Print();
  console.Print({"You must tell the program the number of the soft font you wish to use when"});
  console.Print({"this program is finished. If you don't, your printer will be using the"});
  console.Print({"default font when you leave this program."});
  console.Print();
  std::string font = console.InputText("WHAT FONT NUMBER ");

  PrintFrame(m.printer, kDividedFrame);
  if (!font.empty()) m.printer.Print({kEsc, FontCommand(font)});
  m.printer.Print({kFormFeed}, End::kNone);

  console.Cls();
  ShowClosingNotice(console, "VELDRA3");
}

}  // namespace talven::frames
