#include "platform/terminal/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals/stop_request.h"

namespace talven::terminal {

bool TerminalKeys::Take(Key* key) {
  if (next_key_ == keys_.size()) return false;
  *key = keys_[next_key_++];
  if (next_key_ == keys_.size()) {
    keys_.clear();
    next_key_ = 0;
  }
  return true;
}

void TerminalKeys::Feed(std::string_view bytes) {
  decoder_.Feed(bytes, keys_);
  if (decoder_.waiting()) esc_deadline_ = Clock::now() + std::chrono::milliseconds(esc_wait_ms_);
}

int TerminalKeys::wait_ms() const {
  if (!decoder_.waiting()) return -1;
  auto left = esc_deadline_ - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // Rounded up, so that the wait does not end a moment before the deadline.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool TerminalKeys::Read(int timeout_ms, int other_fd) {
  pollfd fds[3] = {{in_fd_, POLLIN, 0}, {signals::StopWakeFd(), POLLIN, 0}, {other_fd, POLLIN, 0}};
  int ready = poll(fds, other_fd >= 0 ? 3 : 2, timeout_ms);
  signals::ThrowIfStopRequested();
  if (ready == 0) {
    // Nothing to read: the sequence is over once its wait has passed, however the wait ended.
    if (decoder_.waiting() && Clock::now() >= esc_deadline_) decoder_.Timeout(keys_);
    return false;
  }
  if (ready < 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return false;
  char buffer[4096];
  ssize_t got = read(in_fd_, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (got <= 0) {
    // End of file, or EIO once the terminal has hung up.
    decoder_.Timeout(keys_);
    ended_ = true;
    return false;
  }
  Feed(std::string_view(buffer, static_cast<size_t>(got)));
  return true;
}

void TerminalKeys::Discard() {
  tcflush(in_fd_, TCIFLUSH);
  keys_.clear();
  next_key_ = 0;
  decoder_.Reset();
}

}  // namespace talven::terminal
