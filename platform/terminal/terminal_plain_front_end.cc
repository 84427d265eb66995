#include "platform/terminal/terminal_plain_front_end.h"

#include <signal.h>

#include "platform/signals/interrupted.h"
#include "platform/signals/stop_request.h"

namespace talven::terminal {

PlainTerminalFrontEnd::PlainTerminalFrontEnd(int in_fd, int out_fd, bool utf8, int esc_wait_ms)
    : guard_(in_fd, out_fd, true), display_(out_fd), keys_(in_fd, utf8, esc_wait_ms) {}

Key PlainTerminalFrontEnd::Next() {
  for (;;) {
    signals::ThrowIfStopRequested();
    Key key;
    if (keys_.Take(&key)) return key;
    if (keys_.interrupted()) throw signals::Interrupted(SIGINT);
    if (keys_.ended()) return {Key::Kind::kEndOfInput};
    display_.Flush();
    keys_.Read(keys_.wait_ms());
  }
}

void PlainTerminalFrontEnd::DiscardPending() { keys_.Discard(); }

void PlainTerminalFrontEnd::Finish() {
  if (finished_) return;
  finished_ = true;
  display_.Flush();
  guard_.Restore();
}

}  // namespace talven::terminal
