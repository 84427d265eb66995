#pragma once

#include <cstdint>

namespace talven {

class Screen;

/// A front end that shows the screen model: the real terminal, a plain transcript, or nothing.
/// The screen tells it what happens; it never changes the model.
class Display {
 public:
  virtual ~Display() = default;
  /// A glyph was written at the cursor (before the cursor moved on).
  virtual void Glyph(uint8_t /*byte*/) {}
  /// The cursor went to the start of the next line (a line end or a wrap after column 80).
  virtual void LineEnd() {}
  /// The screen was cleared.
  virtual void Clear() {}
  /// The line editor removed the last typed character.
  virtual void Erase() {}
  /// Sound the beep; the program does not wait for it.
  virtual void Beep() {}
  /// Show the screen as it now stands: called before waiting for a key and at the end.
  virtual void Present(const Screen& /*screen*/) {}
};

}  // namespace talven
