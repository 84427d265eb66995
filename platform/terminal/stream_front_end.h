#pragma once

#include <string>

#include "common/display.h"
#include "common/keyboard.h"
#include "platform/terminal/terminal_glyphs.h"

namespace talven::terminal {

/// Keys from the bytes of a file descriptor that is not a terminal (a pipe or a file): CR, LF and
/// CR LF each end an entry, bytes 8 and 127 are Backspace, byte 27 is Esc. Input that brings
/// `kLineEndBound` bytes without a line end (NUL bytes from /dev/zero, say) can never complete
/// an answer: it ends the input, with a message on standard error.
class StreamKeySource : public KeySource {
 public:
  static constexpr size_t kLineEndBound = 1 << 20;

  explicit StreamKeySource(int fd) : fd_(fd) {}
  Key Next() override;

 private:
  int NextByte();

  int fd_;
  char buffer_[4096];
  size_t size_ = 0;
  size_t pos_ = 0;
  bool ended_ = false;
  bool after_cr_ = false;
  size_t since_line_end_ = 0;
};

/// A plain transcript of what the screen shows: glyphs of code page 437 as Unicode in UTF-8 (or
/// in the forms given, for a terminal of another character set), a line end as a newline, a
/// clearing of the screen as a form feed.
class TranscriptDisplay : public Display {
 public:
  /// `forms`: the glyph forms of the terminal the transcript goes to (must outlive the
  /// display); null for UTF-8.
  explicit TranscriptDisplay(int fd, const GlyphForms* forms = nullptr) : fd_(fd), forms_(forms) {}
  ~TranscriptDisplay() override { Flush(); }

  void Glyph(uint8_t byte) override { pending_.push_back(static_cast<char>(byte)); }
  void LineEnd(bool scrolled) override;
  void Clear() override;
  void Erase() override;
  void Present(const class Screen&) override { Flush(); }
  /// Writes what is still held of the current line.
  void Flush();
  /// Writes the current line again from its start, on a line of its own (after the program was
  /// stopped and continued, when the shell has written below it).
  void Rewrite();
  /// Ends the current line when it holds anything.
  void EndLine();

 private:
  void Emit(std::string_view text);
  std::string Forms(std::string_view bytes) const;

  int fd_;
  const GlyphForms* forms_;
  std::string pending_;  // bytes of the current line not written yet
  std::string written_;  // bytes of the current line written already
};

}  // namespace talven::terminal
