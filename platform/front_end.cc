#include "platform/front_end.h"

#include <unistd.h>

#include "platform/terminal_front_end.h"

namespace talven {

std::unique_ptr<FrontEnd> MakeFrontEnd() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    auto terminal = std::make_unique<TerminalFrontEnd>(STDIN_FILENO, STDOUT_FILENO);
    if (terminal->ok()) return terminal;
  }
  return MakeStreamFrontEnd();
}

}  // namespace talven
