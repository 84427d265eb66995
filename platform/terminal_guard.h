#pragma once

#include <termios.h>

#include <string_view>

namespace talven {

/// The terminal's settings as the program found them, and the signal handlers that give them
/// back on every way out. SIGTERM, SIGHUP, SIGQUIT and SIGINT restore the terminal (its
/// settings, then the codes of the last `SetExitCodes`) and raise the signal again; while the
/// program waits for a key (between `BeginKeyWait` and `EndKeyWait`) they only note the signal
/// and wake the wait instead, so that the program can end through its usual way out. SIGWINCH
/// notes a resize and wakes the wait. Only one guard exists at a time.
class TerminalGuard {
 public:
  /// Saves the settings of `tty_fd` and switches it to raw mode: no echo, no line editing, no
  /// signals from keys (Ctrl-C arrives as byte 3), no CR/LF translation on input.
  TerminalGuard(int tty_fd, int out_fd);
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

  /// The descriptor that becomes readable when a signal arrives during a key wait.
  int wake_fd() const;
  void BeginKeyWait();
  void EndKeyWait();
  /// The signal noted during a key wait, or 0.
  int pending_signal() const;
  /// True once after each resize of the terminal.
  bool TakeResize();

 private:
  bool ok_ = false;
};

}  // namespace talven
