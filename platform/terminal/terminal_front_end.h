#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/front_end.h"
#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_renderer.h"

namespace talven::terminal {

/// The real terminal: raw keys through the key decoder, the screen model drawn by the renderer.
/// The terminal is not cleared; the screen starts at the row where the cursor was found. On
/// every way out the terminal's settings come back and the cursor goes below the last screen.
/// What the program shows reaches the terminal in one write when the program waits for a key,
/// pauses, beeps or ends: keys typed in a burst (a paste) are echoed together. After a resize
/// or a continue the next drawing clears the whole window and draws the screen afresh; while
/// the program waits for something else than a key (a printer that takes no bytes) that
/// drawing comes at once, through the wait hook of platform/signals.
class TerminalFrontEnd : public FrontEnd, private KeySource, private Display, private WaitNotice {
 public:
  /// How long the start waits at least for the terminal to report the cursor position; as long
  /// as the Esc wait where that is longer (a remote terminal).
  static constexpr int kCursorReportWaitMs = 100;

  /// `codeset`: the terminal's character set (see LocaleCodeset); `esc_wait_ms`: how long a
  /// lone ESC waits for the rest of a sequence (see ChooseEscWaitMs); `colours`: false keeps
  /// the terminal's own colours (NO_COLOR).
  TerminalFrontEnd(int in_fd, int out_fd, const std::string& codeset = "UTF-8",
                   int esc_wait_ms = 100, bool colours = true);
  ~TerminalFrontEnd() override { Finish(); }

  /// False when `in_fd` could not be put into raw mode.
  bool ok() const { return guard_.ok(); }

  KeySource& keys() override { return *this; }
  Display& display() override { return *this; }
  int start_row() override { return start_row_; }
  void Attach(const Screen& screen) override { screen_ = &screen; }
  void Show() override;
  void Finish() override;
  WaitNotice* wait_notice() override { return this; }

 private:
  // WaitNotice: a status over the screen's last line, drawn from the model again at the end.
  void Begin(const std::string& text) override;
  void End() override;
  // KeySource
  Key Next() override;
  void DiscardPending() override;
  // Display
  void LineEnd(bool scrolled) override {
    if (scrolled) renderer_->Scrolled();
  }
  void Clear() override { renderer_->Cleared(); }
  void Beep() override;
  void Present(const Screen& screen) override;

  void Draw(std::string_view after = "");
  static void DrawInWait(void* self);
  void Emit(std::string_view codes);
  bool ReadKeys(int timeout_ms);
  void FindCursor(int* row, int* column, int* height, int* width);

  int in_fd_;
  int out_fd_;
  int esc_wait_ms_;
  TerminalGuard guard_;
  GlyphForms glyphs_;
  TerminalKeys keys_;
  bool finished_ = false;
  bool dirty_ = false;    // the model has changed since the terminal was last drawn
  bool repaint_ = false;  // the terminal's screen is not known: the next drawing starts afresh
  std::string notice_;    // the wait notice shown, or empty
  int start_row_ = 0;
  std::optional<TerminalRenderer> renderer_;
  const Screen* screen_ = nullptr;
};

}  // namespace talven::terminal
