#pragma once

#include <exception>

namespace talven::signals {

/// Thrown out of a wait for a key when the program is to stop at once: Ctrl-C was typed, or a
/// signal (SIGTERM, SIGHUP, SIGQUIT, SIGINT) arrived. The program ends through its usual way
/// out, then the signal is raised again so that its parent sees how it ended.
class Interrupted : public std::exception {
 public:
  explicit Interrupted(int signal_number) : signal_number_(signal_number) {}
  int signal_number() const { return signal_number_; }
  const char* what() const noexcept override { return "interrupted"; }

 private:
  int signal_number_;
};

}  // namespace talven::signals
