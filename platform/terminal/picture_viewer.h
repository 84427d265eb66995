#pragma once

#include <string>
#include <vector>

#include "platform/terminal/picture_query.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/terminal_picture.h"

namespace talven::terminal {

/// The pages a PictureViewer shows, drawn for the room the window has.
class ShownPages {
 public:
  virtual ~ShownPages() = default;
  /// Page `index` (from 0) drawn at most `width` x `height` pixels, keeping its proportions.
  virtual Picture Draw(int index, int width, int height) = 0;
  /// How many pages there are; known once a page has been drawn.
  virtual int Count() = 0;
  /// The lines to show under page `index`; known once a page has been drawn.
  virtual std::vector<std::string> Lines(int index) = 0;
};

/// How a showing ended.
struct ShowEnd {
  bool quit = false;    ///< q was typed before the last page
  int stop_signal = 0;  ///< the stop signal that ended it (platform/signals/stop_request.h), or 0
};

/// The terminal while pages are shown in it: raw mode and the alternate screen, given back on
/// every way out (TerminalGuard), so the screen is again what it was before.
class PictureViewer {
 public:
  /// How long the terminal has to answer the questions of kAskPictureSupport.
  static constexpr int kReplyWaitMs = 500;

  /// Takes the terminal (keys from `in_fd`, codes to `out_fd`) and asks it which pictures it
  /// draws. `utf8`: the terminal shows UTF-8 (symbols may be braille and blocks).
  PictureViewer(int in_fd, int out_fd, bool utf8);
  PictureViewer(const PictureViewer&) = delete;
  PictureViewer& operator=(const PictureViewer&) = delete;

  /// False when the terminal's settings could not be changed or no picture can be drawn; then
  /// `error()` says why.
  bool ok() const { return guard_.ok() && error_.empty(); }
  const std::string& error() const { return error_; }
  /// The form pictures are drawn in: kitty where the terminal has its protocol, else sixel where
  /// it has those, else symbols.
  PictureForm form() const { return form_; }

  /// Shows the pages one at a time, each sized to the window with its lines and a prompt under
  /// it, until a key after the last page, q, or a stop signal; a resize draws the page again.
  ShowEnd Show(ShownPages& pages);

 private:
  CellArea Window() const;
  void Emit(const std::string& codes) const;
  // Waits for a key: 'n' next, 'q' quit, 'r' the window changed, 's' a stop signal.
  char WaitKey();

  int in_fd_;
  int out_fd_;
  bool utf8_;
  TerminalGuard guard_;
  std::string error_;
  PictureSupport support_;
  PictureForm form_ = PictureForm::kSymbols;
};

}  // namespace talven::terminal
