#include "common/printer_commands.h"
#include "frames/programs.h"

namespace talven::frames {

void RunFontpick(Machine& m) {
  m.console.Print({"ENTER THE NUMBER OF THE FONT YOU WANT TO PRINT NEXT."});
  Number font_number = m.console.InputNumber("WHAT NUMBER ");
  std::string font_text = NumberText(font_number);

  m.printer.Print({"\x0f"});  // SI: print with the primary font
  m.printer.Print({kEsc, FontCommand(font_text)});
}

}  // namespace talven::frames
