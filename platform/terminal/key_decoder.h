#pragma once

#include <string_view>
#include <vector>

#include "common/keyboard.h"

namespace talven::terminal {

/// Turns the bytes a terminal sends for key presses into keys. Printable characters are keys of
/// their own; 8 and 127 are Backspace; CR is Enter, and so is LF (except directly after a CR);
/// CSI D and SS3 D are the Left arrow. Escape sequences of other keys (other arrows, function
/// keys, CSI sequences with parameters, other SS3 keys, the Linux console's ESC [ [ A to E) are
/// swallowed whole. An ESC that arrives in one read together with the key after it is that key
/// typed with Alt (a meta key), which the line editor ignores; a lone ESC is the Esc key once
/// nothing has followed it for the Esc wait (see `Timeout`). Only a tail that comes within the
/// wait joins the sequence: once the wait has run out, the bytes that follow are keys of their
/// own, so "[HELLO]" typed after Esc is typed as it stands.
/// Characters beyond ASCII (UTF-8 sequences, or in an 8-bit character set the bytes from 160)
/// are ignored keys marked `printable`. Ctrl-C (byte 3, where the terminal does
/// not make it a signal itself) is not a key but an interrupt. Sequences may be split over any
/// number of reads.
class KeyDecoder {
 public:
  /// `utf8`: the terminal sends characters beyond ASCII as UTF-8.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  /// Decodes the bytes of one read, appending the keys to `keys`.
  void Feed(std::string_view bytes, std::vector<Key>& keys);
  /// The wait after an ESC or an unfinished sequence has run out with no byte read: a lone ESC
  /// becomes the Esc key, the start of a sequence is dropped, and the next byte starts afresh.
  void Timeout(std::vector<Key>& keys);
  /// True while an ESC or an unfinished sequence waits for more bytes.
  bool waiting() const { return state_ != State::kGround; }
  /// True once Ctrl-C has been typed.
  bool interrupted() const { return interrupted_; }
  /// Forgets an unfinished sequence (the keys typed ahead are being dropped).
  void Reset() {
    state_ = State::kGround;
    after_cr_ = false;
    utf8_left_ = 0;
  }

 private:
  enum class State { kGround, kEsc, kCsi, kCsiWithParameters, kLinuxFunction, kSs3 };

  void Ground(unsigned char byte, std::vector<Key>& keys);

  bool utf8_;
  State state_ = State::kGround;
  bool after_cr_ = false;
  int utf8_left_ = 0;  // continuation bytes still to come of a UTF-8 character
  bool interrupted_ = false;
};

/// The Esc wait in milliseconds, as terminal programs choose it: ESCDELAY when it is set (as
/// curses reads it), else 100 ms, or 500 ms when the terminal is remote (SSH_CONNECTION or
/// SSH_TTY set), where a sequence is more often split in transit.
int ChooseEscWaitMs(const char* escdelay, bool remote);

}  // namespace talven::terminal
