/*
 * Pushes bytes into a non-blocking descriptor until all are taken, an error comes, or the other
 * end takes nothing for the stall time. A pass tries the write first and polls only when nothing
 * was taken. Progress restarts the deadline, so the limit is on silence and not on the whole
 * write.
 */
#include "platform/printers/deadline_write.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/signals/stop_request.h"

namespace talven::printers {

DeadlineWriteResult WriteWithDeadline(int fd, std::string_view bytes, int stall_ms, bool socket) {
  using Clock = std::chrono::steady_clock;
  size_t done = 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(stall_ms);
  bool waited_in_vain = false;
  while (done < bytes.size()) {
    const char* data = bytes.data() + done;
    size_t size = bytes.size() - done;
    ssize_t put = socket ? send(fd, data, size, MSG_NOSIGNAL) : write(fd, data, size);
    if (put > 0) {
      done += static_cast<size_t>(put);
      deadline = Clock::now() + std::chrono::milliseconds(stall_ms);
      waited_in_vain = false;
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      return {done, DeadlineWriteResult::Outcome::kFailed, errno};
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return {done, DeadlineWriteResult::Outcome::kStalled, 0};
    if (waited_in_vain) {
      // The parallel port driver cannot be polled (it always reports room): pause instead
      // of spinning.
      timespec pause{0, 5'000'000};
      nanosleep(&pause, nullptr);
    }
    signals::ThrowIfStopRequested();
    pollfd p[2] = {{fd, POLLOUT, 0}, {signals::StopWakeFd(), POLLIN, 0}};
    // Waits in slices: with 250 ms left, polls last at most 100, 100 and 50 ms. A slice that ends
    // empty just leads to another write attempt.
    int ready = poll(p, 2, static_cast<int>(std::min<long>(left.count(), 100)));
    signals::ThrowIfStopRequested();
    // Remembers that poll() reported something; if the next write still takes nothing, the loop
    // pauses.
    waited_in_vain = ready > 0;
  }
  return {done, DeadlineWriteResult::Outcome::kDone, 0};
}

}  // namespace talven::printers
