#include "platform/front_end.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal_front_end.h"

namespace talven {

std::unique_ptr<FrontEnd> MakeFrontEnd() {
  // A terminal that says it knows no escape codes gets the plain transcript.
  const char* term = std::getenv("TERM");
  bool knows_codes = term && *term && std::strcmp(term, "dumb") != 0;
  if (knows_codes && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    bool remote = std::getenv("SSH_CONNECTION") || std::getenv("SSH_TTY");
    auto terminal =
        std::make_unique<TerminalFrontEnd>(STDIN_FILENO, STDOUT_FILENO, LocaleCodeset(),
                                           ChooseEscWaitMs(std::getenv("ESCDELAY"), remote));
    if (terminal->ok()) return terminal;
  }
  return MakeStreamFrontEnd();
}

}  // namespace talven
