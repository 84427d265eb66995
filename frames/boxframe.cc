#include "common/printer_commands.h"
#include "frames/frame_printer.h"
#include "frames/programs.h"

namespace talven::frames {

void RunBoxframe(Machine& m) {
  PrintFrame(m.printer, kBoxFrame);
  m.printer.Print({kFormFeed}, End::kNone);
}

}  // namespace talven::frames
