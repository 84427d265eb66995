/*
 * Pairs a transcript display with raw key input for a terminal without escape codes. Next hands
 * out decoded keys and, when none is ready, flushes the display and reads more. A hook set by the
 * constructor rewrites the display after a continue, until Finish removes it.
 */
#include "platform/terminal/terminal_plain_front_end.h"

#include <signal.h>

#include "platform/signals/interrupted.h"
#include "platform/signals/stop_request.h"

namespace talven::terminal {

PlainTerminalFrontEnd::PlainTerminalFrontEnd(int in_fd, int out_fd, const std::string& codeset,
                                             int esc_wait_ms)
    : guard_(in_fd, out_fd, true),
      glyphs_(GlyphFormsFor(codeset)),
      display_(out_fd, IsUtf8(codeset) ? nullptr : &glyphs_),
      keys_(in_fd, IsUtf8(codeset), esc_wait_ms) {
  if (guard_.ok()) signals::SetWaitHook(RewriteInWait, this);
}

void PlainTerminalFrontEnd::RewriteInWait(void* self) {
  auto* front_end = static_cast<PlainTerminalFrontEnd*>(self);
  // A resize changes nothing in a transcript.
  front_end->guard_.TakeResize();
  if (front_end->guard_.TakeContinued()) front_end->display_.Rewrite();
}

Key PlainTerminalFrontEnd::Next() {
  for (;;) {
    signals::ThrowIfStopRequested();
    Key key;
    // Decoded keys go first: an interrupt or end of input is reported only once Take yields none.
    if (keys_.Take(&key)) return key;
    if (keys_.interrupted()) throw signals::Interrupted(SIGINT);
    if (keys_.ended()) return {Key::Kind::kEndOfInput};
    display_.Flush();
    keys_.Read(keys_.wait_ms(), guard_.wake_fd());
    guard_.DrainWake();
  }
}

void PlainTerminalFrontEnd::DiscardPending() { keys_.Discard(); }

void PlainTerminalFrontEnd::Finish() {
  // The destructor calls Finish too, so a second call must do nothing.
  if (finished_) return;
  finished_ = true;
  display_.Flush();
  signals::SetWaitHook(nullptr, nullptr);
  guard_.Restore();
}

}  // namespace talven::terminal
