#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "common/keyboard.h"
#include "platform/terminal/key_decoder.h"

namespace talven::terminal {

/// The keys a terminal in raw mode sends, decoded: those read and not yet taken, and the reading
/// of more, with a wait that a stop signal ends at once. The Esc wait runs from the read that
/// left a sequence unfinished, and it has run out only when no byte is there to be read at its
/// end: bytes the terminal sent in time still join the sequence when the program reads them
/// late, and bytes that come after it are keys of their own.
class TerminalKeys {
 public:
  /// `utf8`: the terminal sends characters beyond ASCII as UTF-8; `esc_wait_ms`: how long a lone
  /// ESC waits for the rest of a sequence.
  TerminalKeys(int in_fd, bool utf8, int esc_wait_ms)
      : in_fd_(in_fd), esc_wait_ms_(esc_wait_ms), decoder_(utf8) {}

  /// The next decoded key, when one is waiting.
  bool Take(Key* key);
  /// Decodes bytes read elsewhere (keys typed before the program asked).
  void Feed(std::string_view bytes);
  /// Reads what the terminal sent, waiting up to `timeout_ms` (-1: without end; 0 only looks)
  /// or until `other_fd` (when not -1) becomes readable. Throws Interrupted once a stop signal
  /// is noted. True when bytes were read.
  bool Read(int timeout_ms, int other_fd = -1);
  /// How long the next wait may be: what is left of the Esc wait while a sequence is
  /// incomplete (0 once it has passed), else -1.
  int wait_ms() const;
  /// Ctrl-C came as a byte (a terminal whose signal keys are off).
  bool interrupted() const { return decoder_.interrupted(); }
  /// The terminal sent its end (end of file, or a hang-up).
  bool ended() const { return ended_; }
  /// Drops what was typed ahead, read or not.
  void Discard();

 private:
  using Clock = std::chrono::steady_clock;

  int in_fd_;
  int esc_wait_ms_;
  Clock::time_point esc_deadline_;  // the end of the Esc wait while the decoder waits
  KeyDecoder decoder_;
  std::vector<Key> keys_;
  size_t next_key_ = 0;
  bool ended_ = false;
};

}  // namespace talven::terminal
