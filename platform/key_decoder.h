#pragma once

#include <string_view>
#include <vector>

#include "common/keyboard.h"

namespace talven {

/// Turns the bytes a terminal sends for key presses into keys. Printable characters are keys of
/// their own; 8 and 127 are Backspace; CR is Enter, and so is LF (except directly after a CR);
/// CSI D and SS3 D are the Left arrow. Escape sequences of other keys (other arrows, function
/// keys, CSI sequences with parameters, other SS3 keys) are swallowed whole. A lone ESC is the
/// Esc key once nothing has followed it for a short wait (see `Timeout`). Ctrl-C (byte 3) is
/// not a key but an interrupt. Sequences may be split over any number of reads.
class KeyDecoder {
 public:
  /// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
  static constexpr int kEscWaitMs = 40;

  /// Decodes `bytes`, appending the keys to `keys`.
  void Feed(std::string_view bytes, std::vector<Key>& keys);
  /// The wait after an ESC or an unfinished sequence has run out: a lone ESC becomes the Esc
  /// key, the start of a sequence is dropped.
  void Timeout(std::vector<Key>& keys);
  /// True while an ESC or an unfinished sequence waits for more bytes.
  bool waiting() const { return state_ != State::kGround; }
  /// True once Ctrl-C has been typed.
  bool interrupted() const { return interrupted_; }
  /// Forgets an unfinished sequence (the keys typed ahead are being dropped).
  void Reset() {
    state_ = State::kGround;
    after_cr_ = false;
  }

 private:
  enum class State { kGround, kEsc, kCsi, kCsiWithParameters, kSs3 };

  void Ground(unsigned char byte, std::vector<Key>& keys);

  State state_ = State::kGround;
  bool after_cr_ = false;
  bool interrupted_ = false;
};

}  // namespace talven
