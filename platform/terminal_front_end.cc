#include "platform/terminal_front_end.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/cursor_report.h"
#include "platform/interrupted.h"
#include "platform/stop_request.h"

namespace talven {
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

TerminalFrontEnd::TerminalFrontEnd(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), guard_(in_fd, out_fd) {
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
  renderer_.emplace(PlaceScreen(height, width, row, &start_row_));
  Emit(renderer_->Start());
  Screen untouched(start_row_);
  guard_.SetExitCodes(renderer_->Finish(untouched));
}

void TerminalFrontEnd::FindCursor(int* row, int* column, int* height, int* width) {
  TerminalSize(out_fd_, height, width);
  // Without an answer the cursor is taken to be on the last line, where a busy terminal has it.
  *row = *height - 1;
  *column = 0;
  Emit(kAskCursorPosition);
  std::string bytes;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCursorReportWaitMs);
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
  decoder_.Feed(bytes, keys_);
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

void TerminalFrontEnd::Draw(const Screen& screen) {
  if (finished_) return;
  Emit(renderer_->Render(screen));
  guard_.SetExitCodes(renderer_->Finish(screen));
}

void TerminalFrontEnd::Beep() {
  if (screen_) Draw(*screen_);
  Emit("\a");
}

void TerminalFrontEnd::ReadKeys() {
  pollfd fds[3] = {{in_fd_, POLLIN, 0}, {guard_.wake_fd(), POLLIN, 0}, {StopWakeFd(), POLLIN, 0}};
  int ready = poll(fds, 3, decoder_.waiting() ? KeyDecoder::kEscWaitMs : -1);
  guard_.DrainWake();
  ThrowIfStopRequested();
  if (guard_.TakeResize()) {
    int height = 0;
    int width = 0;
    TerminalSize(out_fd_, &height, &width);
    Emit(renderer_->Resize(height, width));
    if (screen_) Draw(*screen_);
  }
  if (ready == 0) {
    decoder_.Timeout(keys_);
    return;
  }
  if (ready < 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
  char buffer[256];
  ssize_t got = read(in_fd_, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    // End of file, or EIO once the terminal has hung up.
    decoder_.Timeout(keys_);
    input_ended_ = true;
    return;
  }
  decoder_.Feed(std::string_view(buffer, static_cast<size_t>(got)), keys_);
}

Key TerminalFrontEnd::Next() {
  for (;;) {
    ThrowIfStopRequested();
    if (next_key_ < keys_.size()) {
      Key key = keys_[next_key_++];
      if (next_key_ == keys_.size()) {
        keys_.clear();
        next_key_ = 0;
      }
      return key;
    }
    if (decoder_.interrupted()) throw Interrupted(SIGINT);
    if (input_ended_) return {Key::Kind::kEndOfInput};
    ReadKeys();
  }
}

void TerminalFrontEnd::DiscardPending() {
  tcflush(in_fd_, TCIFLUSH);
  keys_.clear();
  next_key_ = 0;
  decoder_.Reset();
}

void TerminalFrontEnd::Finish() {
  if (finished_) return;
  finished_ = true;
  guard_.Restore();
}

}  // namespace talven
