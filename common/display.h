#pragma once

#include <cstdint>

namespace talven {

class Screen;

/// A front end that shows the screen model: the real terminal, a plain transcript, or nothing.
/// The screen tells it what happened, each event once the model has changed; the display never
/// changes the model and never works out the screen's rules (wrapping, scrolling) for itself.
class Display {
 public:
  virtual ~Display() = default;
  /// A glyph was stored in the cell at the cursor; the cursor has not moved on yet (a wrap after
  /// column 80 follows as a LineEnd).
  virtual void Glyph(uint8_t /*byte*/) {}
  /// The cursor went to column 1 of the next line (a line end, or a wrap after column 80).
  /// `scrolled` is true when lines 1 to 24 moved up by one line to make room for it.
  virtual void LineEnd(bool /*scrolled*/) {}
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
