#pragma once

#include <signal.h>

namespace talven::signals {

/// The signals that ask a program to stop: Ctrl-C (SIGINT), SIGTERM, SIGHUP, Ctrl-\ (SIGQUIT).
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

/// Holds the stop signals back for its lifetime and lets them through when it ends, so that a
/// stop never falls between two steps that must happen together (creating a temporary file and
/// noting it for removal, or writing it and putting it in place).
class HeldStopSignals {
 public:
  HeldStopSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : kStopSignals) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldStopSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldStopSignals(const HeldStopSignals&) = delete;
  HeldStopSignals& operator=(const HeldStopSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace talven::signals
