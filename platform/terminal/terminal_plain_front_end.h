#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/front_end.h"
#include "platform/terminal/stream_front_end.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/terminal_keys.h"

namespace talven::terminal {

/// A terminal that knows no escape codes (TERM=dumb or no TERM): the plain transcript of the
/// stream front end as output, but the keys still raw through the key decoder, so that the
/// terminal echoes nothing itself and the program's echo is the only one. The glyphs are written
/// in the terminal's character set, as on the escape-code display. After the program was
/// stopped and continued, the line being typed is written again on a line of its own.
class PlainTerminalFrontEnd : public FrontEnd, private KeySource {
 public:
  /// `codeset`: the terminal's character set (see LocaleCodeset).
  PlainTerminalFrontEnd(int in_fd, int out_fd, const std::string& codeset, int esc_wait_ms);
  ~PlainTerminalFrontEnd() override { Finish(); }

  /// False when `in_fd` could not be put into raw mode.
  bool ok() const { return guard_.ok(); }

  KeySource& keys() override { return *this; }
  Display& display() override { return display_; }
  int start_row() override { return 0; }
  void Show() override { display_.Flush(); }
  void Finish() override;

 private:
  Key Next() override;
  void DiscardPending() override;
  static void RewriteInWait(void* self);

  TerminalGuard guard_;
  GlyphForms glyphs_;
  TranscriptDisplay display_;
  TerminalKeys keys_;
  bool finished_ = false;
};

}  // namespace talven::terminal
