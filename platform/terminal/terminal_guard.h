#pragma once

#include <termios.h>

#include <string_view>

namespace talven::terminal {

/// The terminal's settings as the program found them, given back on every way out. A stop signal
/// (SIGTERM, SIGHUP, SIGQUIT, SIGINT) is only noted (platform/signals/stop_request.h) and the
/// program ends through its usual way out; where it must end on the spot, the guard's last resort
/// restores the terminal (its settings, then the codes of the last `SetExitCodes`) first.
/// SIGWINCH notes a resize and wakes the key wait. SIGTSTP (the terminal's suspend key, or sent
/// by `kill`) hands the terminal back and stops the program; SIGCONT, after a stop of any kind,
/// sets raw mode again and notes a resize, so that the screen is drawn afresh. Only one guard
/// exists at a time.
class TerminalGuard {
 public:
  /// Saves the settings of `tty_fd` and switches it to raw mode: no echo, no line editing, no
  /// CR/LF translation on input; the signal keys (interrupt, quit, suspend) stay. Output goes
  /// out unchanged unless `keep_output_processing` (then a line feed still becomes CR LF).
  TerminalGuard(int tty_fd, int out_fd, bool keep_output_processing = false);
  ~TerminalGuard() { Restore(); }
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  /// False when the terminal's settings could not be read or changed.
  bool ok() const { return ok_; }
  /// The codes to write when the terminal is given back (kept for the signal handlers).
  void SetExitCodes(std::string_view codes);
  /// Gives the terminal back: writes the exit codes, restores the settings and the signal
  /// handlers. Further calls do nothing.
  void Restore();

  /// The descriptor that becomes readable after a resize or a continue in the foreground.
  int wake_fd() const;
  /// Empties `wake_fd`.
  void DrainWake();
  /// True once after each resize of the terminal and each continue in the foreground: the
  /// terminal's screen is no longer known.
  bool TakeResize();
  /// True once after each continue in the foreground.
  bool TakeContinued();

 private:
  bool ok_ = false;
};

}  // namespace talven::terminal
