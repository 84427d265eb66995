#pragma once

#include <memory>
#include <string>

namespace talven::terminal {

/// Where a printer port tells the user that it waits for something outside the program (another
/// run's job on the same printer file) and that the wait is over. The dialogue's screen must not
/// be disturbed: a terminal front end shows the text as a status and removes it at `End`.
class WaitNotice {
 public:
  virtual ~WaitNotice() = default;
  /// The port starts to wait; `text` says for what, in one line without its line end.
  virtual void Begin(const std::string& text) = 0;
  /// The wait is over.
  virtual void End() = 0;
};

/// A notice as a line on standard error, for when standard error is not the dialogue's
/// terminal; the end of the wait writes nothing.
std::unique_ptr<WaitNotice> MakeStandardErrorWaitNotice();

}  // namespace talven::terminal
