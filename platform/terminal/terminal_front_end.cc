#include "platform/terminal/terminal_front_end.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/signals/interrupted.h"
#include "platform/signals/stop_request.h"
#include "platform/terminal/cursor_report.h"

namespace talven::terminal {
namespace {

void TerminalSize(int fd, int* height, int* width) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    *height = size.ws_row;
    *width = size.ws_col;
  } else {
    *height = Screen::kRows;
    *width = Screen::kColumns;
  }
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(int in_fd, int out_fd, const std::string& codeset,
                                   int esc_wait_ms, bool colours)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      esc_wait_ms_(esc_wait_ms),
      guard_(in_fd, out_fd),
      glyphs_(GlyphFormsFor(codeset)),
      keys_(in_fd, IsUtf8(codeset), esc_wait_ms) {
  if (!guard_.ok()) return;
  int row = 0;
  int column = 0;
  int height = 0;
  int width = 0;
  FindCursor(&row, &column, &height, &width);
  if (column > 0) {
    // Something stands left of the cursor: the screen starts on a line of its own.
    Emit("\r\n");
    row = std::min(row + 1, height - 1);
  }
  TerminalGeometry geometry = PlaceScreen(height, width, row, &start_row_);
  renderer_.emplace(geometry, start_row_, &glyphs_, colours);
  Emit(renderer_->Start());
  Screen untouched(start_row_);
  guard_.SetExitCodes(renderer_->Finish(untouched));
  signals::SetWaitHook(DrawInWait, this);
}

void TerminalFrontEnd::FindCursor(int* row, int* column, int* height, int* width) {
  TerminalSize(out_fd_, height, width);
  // Without an answer the cursor is taken to be on the last line, where a busy terminal has it.
  *row = *height - 1;
  *column = 0;
  Emit(kAskCursorPosition);
  std::string bytes;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(std::max(kCursorReportWaitMs, esc_wait_ms_));
  for (;;) {
    if (TakeCursorReport(bytes, row, column)) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{in_fd_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    ssize_t got = read(in_fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  // Keys typed before the program asked are kept for its first entry.
  keys_.Feed(bytes);
}

void TerminalFrontEnd::Emit(std::string_view codes) {
  while (!codes.empty()) {
    ssize_t put = write(out_fd_, codes.data(), codes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      pollfd fd{out_fd_, POLLOUT, 0};
      poll(&fd, 1, 100);
      continue;
    }
    if (put <= 0) return;  // a terminal that went away must not stop the program
    codes.remove_prefix(static_cast<size_t>(put));
  }
}

void TerminalFrontEnd::Draw(std::string_view after) {
  if (finished_ || !screen_) return;
  dirty_ = false;
  std::string codes;
  bool repaint = guard_.TakeResize() || repaint_;
  if (repaint) {
    repaint_ = false;
    int height = 0;
    int width = 0;
    TerminalSize(out_fd_, &height, &width);
    codes = renderer_->Repaint(height, width);
  }
  codes += renderer_->Render(*screen_);
  codes += after;
  if (repaint && !notice_.empty()) codes += renderer_->Notice(notice_);
  Emit(codes);
  guard_.SetExitCodes(renderer_->Finish(*screen_));
}

void TerminalFrontEnd::DrawInWait(void* self) {
  auto* front_end = static_cast<TerminalFrontEnd*>(self);
  if (!front_end->guard_.TakeResize()) return;
  front_end->repaint_ = true;
  front_end->guard_.DrainWake();
  front_end->Draw();
}

void TerminalFrontEnd::Present(const Screen& screen) {
  // Drawn when the program next waits, pauses or ends: a burst of keys is echoed at once.
  screen_ = &screen;
  dirty_ = true;
}

void TerminalFrontEnd::Show() {
  if (dirty_ || repaint_) Draw();
}

void TerminalFrontEnd::Beep() { Draw("\a"); }

void TerminalFrontEnd::Begin(const std::string& text) {
  if (finished_ || !screen_) return;
  // The screen first: the notice goes over what it then shows.
  Draw();
  notice_ = text;
  Emit(renderer_->Notice(text));
}

void TerminalFrontEnd::End() {
  notice_.clear();
  Draw();
}

// Reads what the terminal sent, waiting up to `timeout_ms` (-1: until something happens); 0
// only looks whether keys have come. True when keys were read.
bool TerminalFrontEnd::ReadKeys(int timeout_ms) {
  // A resize wakes the wait too, through the guard's descriptor.
  bool read = keys_.Read(timeout_ms, guard_.wake_fd());
  guard_.DrainWake();
  if (guard_.TakeResize()) {
    repaint_ = true;
    Draw();
  }
  return read;
}

Key TerminalFrontEnd::Next() {
  for (;;) {
    signals::ThrowIfStopRequested();
    if (renderer_->too_small() && !keys_.ended()) {
      // Keys typed meanwhile are kept for when the dialogue can be seen again.
      Draw();
      ReadKeys(keys_.wait_ms());
      continue;
    }
    Key key;
    if (keys_.Take(&key)) {
      // A character the line editor cannot take is ignored, but not silently.
      if (key.kind == Key::Kind::kOther && key.printable) Beep();
      return key;
    }
    if (keys_.interrupted()) throw signals::Interrupted(SIGINT);
    if (keys_.ended()) return {Key::Kind::kEndOfInput};
    // Keys of the same burst are taken before the screen is drawn.
    if (dirty_ && ReadKeys(0)) continue;
    Show();
    ReadKeys(keys_.wait_ms());
  }
}

void TerminalFrontEnd::DiscardPending() { keys_.Discard(); }

void TerminalFrontEnd::Finish() {
  if (finished_) return;
  // The last screen too is drawn afresh after a resize or a continue.
  if (guard_.TakeResize()) repaint_ = true;
  Show();
  finished_ = true;
  signals::SetWaitHook(nullptr, nullptr);
  guard_.Restore();
}

}  // namespace talven::terminal
