#include "common/notice.h"
#include "common/printer_commands.h"
#include "frames/frame_printer.h"
#include "frames/programs.h"

namespace talven::frames {

void RunVeldra3(Machine& m) {
  Console& screen = m.console;
  screen.Cls();
  screen.Print();
  screen.Print();
  screen.Print({"You must tell the program the number of the soft font you wish to use when"});
  screen.Print({"this program is finished. If you don't, your printer will be using the"});
  screen.Print({"default font when you leave this program."});
  screen.Print();
  std::string font = screen.InputText("WHAT FONT NUMBER ");

  PrintFrame(m.printer, kDividedFrame);
  if (!font.empty()) m.printer.Print({kEsc, FontCommand(font)});
  m.printer.Print({kFormFeed}, End::kNone);

  screen.Cls();
  ShowClosingNotice(screen, "VELDRA3");
}

}  // namespace talven::frames
