#include "frames/frame_printer.h"
#include "frames/programs.h"

namespace talven {

void RunBoxframe(Machine& m) {
  PrintFrame(m.printer, kBoxFrame);
  m.printer.Print({"\f"}, End::kNone);
}

}  // namespace talven
