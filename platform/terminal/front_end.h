#pragma once

#include <memory>

#include "common/display.h"
#include "common/keyboard.h"
#include "common/screen.h"
#include "platform/terminal/wait_notice.h"

namespace talven::terminal {

/// The screen and keyboard a program talks to.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual KeySource& keys() = 0;
  virtual Display& display() = 0;
  /// The screen row (from 0) where the program finds the cursor.
  virtual int start_row() = 0;
  /// Tells the front end the screen model it shows (before the program starts).
  virtual void Attach(const Screen& /*screen*/) {}
  /// Shows the screen as it now stands (before a pause).
  virtual void Show() {}
  /// Called once when the program ends, whichever way.
  virtual void Finish() {}
  /// Where a wait for something outside the program is shown over the dialogue's screen
  /// without disturbing it; null when the front end has no place for it.
  virtual WaitNotice* wait_notice() { return nullptr; }
};

/// The front end for standard input and output: a plain stream of keys and a transcript, in the
/// locale's character set where it goes to a terminal (else in UTF-8). A transcript on a
/// terminal ends on a line of its own, so that what follows (a message, the shell's prompt)
/// starts a line.
std::unique_ptr<FrontEnd> MakeStreamFrontEnd();

/// The terminal front end when standard input and output are a terminal that knows escape codes
/// (TERM set and not "dumb"), in light grey on black unless NO_COLOR is set and not empty; the
/// plain transcript with raw keys on a terminal that does not; else the stream one. When the
/// answers come from a terminal but standard output goes elsewhere, a note on standard error
/// (a terminal) says where the questions went.
std::unique_ptr<FrontEnd> MakeFrontEnd();

/// True unless `no_color` (the NO_COLOR variable) is set and not empty.
bool WantsColours(const char* no_color);

}  // namespace talven::terminal
