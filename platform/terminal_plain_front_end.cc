#include "platform/terminal_plain_front_end.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interrupted.h"
#include "platform/stop_request.h"

namespace talven {

PlainTerminalFrontEnd::PlainTerminalFrontEnd(int in_fd, int out_fd, bool utf8, int esc_wait_ms)
    : in_fd_(in_fd),
      esc_wait_ms_(esc_wait_ms),
      guard_(in_fd, out_fd, true),
      display_(out_fd),
      decoder_(utf8) {}

Key PlainTerminalFrontEnd::Next() {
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
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {StopWakeFd(), POLLIN, 0}};
    int ready = poll(fds, 2, decoder_.waiting() ? esc_wait_ms_ : -1);
    ThrowIfStopRequested();
    if (ready == 0) {
      decoder_.Timeout(keys_);
      continue;
    }
    if (ready < 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    ssize_t got = read(in_fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      decoder_.Timeout(keys_);
      input_ended_ = true;
      continue;
    }
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(got)), keys_);
  }
}

void PlainTerminalFrontEnd::DiscardPending() {
  tcflush(in_fd_, TCIFLUSH);
  keys_.clear();
  next_key_ = 0;
  decoder_.Reset();
}

void PlainTerminalFrontEnd::Finish() {
  if (finished_) return;
  finished_ = true;
  display_.Flush();
  guard_.Restore();
}

}  // namespace talven
