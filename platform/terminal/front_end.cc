#include "platform/terminal/front_end.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal/terminal_front_end.h"
#include "platform/terminal/terminal_plain_front_end.h"

namespace talven::terminal {

bool WantsColours(const char* no_color) { return !no_color || !*no_color; }

std::unique_ptr<FrontEnd> MakeFrontEnd() {
  if (isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO) && isatty(STDERR_FILENO)) {
    // The answers are typed on the terminal, but the questions go elsewhere: say so.
    static constexpr char kNote[] =
        "The standard output is not a terminal: the dialogue's screen goes there, while the "
        "answers are read from the terminal.\n";
    [[maybe_unused]] ssize_t put = write(STDERR_FILENO, kNote, sizeof kNote - 1);
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return MakeStreamFrontEnd();
  const char* term = std::getenv("TERM");
  bool knows_codes = term && *term && std::strcmp(term, "dumb") != 0;
  bool remote = std::getenv("SSH_CONNECTION") || std::getenv("SSH_TTY");
  int esc_wait_ms = ChooseEscWaitMs(std::getenv("ESCDELAY"), remote);
  std::string codeset = LocaleCodeset();
  if (knows_codes) {
    auto terminal = std::make_unique<TerminalFrontEnd>(
        STDIN_FILENO, STDOUT_FILENO, codeset, esc_wait_ms, WantsColours(std::getenv("NO_COLOR")));
    if (terminal->ok()) return terminal;
  } else {
    // A terminal that says it knows no escape codes gets the plain transcript, its keys raw.
    auto terminal =
        std::make_unique<PlainTerminalFrontEnd>(STDIN_FILENO, STDOUT_FILENO, codeset, esc_wait_ms);
    if (terminal->ok()) return terminal;
  }
  return MakeStreamFrontEnd();
}

}  // namespace talven::terminal
