#include "platform/terminal/picture_query.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <vector>

#include "platform/signals/stop_request.h"

namespace talven::terminal {
namespace {

// The numbers of a parameter list such as "62;4;22"; an empty field counts as 0.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers(1, 0);
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (numbers.back() < 100000) {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// The end of a CSI sequence starting at `start` whose parameters are digits and ';' after an
// optional `lead` byte, ending in `final`: the position after it, or npos.
size_t CsiEnd(const std::string& bytes, size_t start, char lead, char final,
              std::string_view* params) {
  size_t pos = start + 2;
  if (lead != 0) {
    if (pos >= bytes.size() || bytes[pos] != lead) return std::string::npos;
    ++pos;
  }
  const size_t first = pos;
  while (pos < bytes.size() && ((bytes[pos] >= '0' && bytes[pos] <= '9') || bytes[pos] == ';')) {
    ++pos;
  }
  if (pos >= bytes.size() || bytes[pos] != final) return std::string::npos;
  *params = std::string_view(bytes).substr(first, pos - first);
  return pos + 1;
}

void WriteAll(int fd, std::string_view codes) {
  while (!codes.empty()) {
    const ssize_t put = write(fd, codes.data(), codes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    codes.remove_prefix(static_cast<size_t>(put));
  }
}

}  // namespace

bool TakePictureReplies(std::string& bytes, PictureSupport& support) {
  // The kitty answer: ESC _ G i=31 ; OK ESC \ (or an error message in place of OK).
  for (size_t start = bytes.find("\x1b_G"); start != std::string::npos;
       start = bytes.find("\x1b_G", start)) {
    const size_t end = bytes.find("\x1b\\", start);
    if (end == std::string::npos) break;  // the rest comes with the next read
    const std::string_view reply = std::string_view(bytes).substr(start + 3, end - start - 3);
    if (reply.substr(0, 5) == "i=31;") support.kitty = reply.substr(5) == "OK";
    bytes.erase(start, end + 2 - start);
  }
  bool attributes = false;
  for (size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start)) {
    std::string_view params;
    size_t end = CsiEnd(bytes, start, '?', 'c', &params);
    if (end != std::string::npos) {
      const std::vector<int> numbers = Parameters(params);
      // The first number is the terminal's class; the attributes follow it.
      for (size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] == 4) support.sixel = true;
      }
      attributes = true;
    } else if ((end = CsiEnd(bytes, start, 0, 't', &params)) != std::string::npos) {
      const std::vector<int> numbers = Parameters(params);
      if (numbers.size() == 3 && numbers[0] == 6 && numbers[1] > 0 && numbers[2] > 0) {
        support.cell_height = numbers[1];
        support.cell_width = numbers[2];
      }
    } else {
      ++start;
      continue;
    }
    bytes.erase(start, end - start);
  }
  if (attributes) support.answered = true;
  return support.answered;
}

PictureSupport AskPictureSupport(int in_fd, int out_fd, int wait_ms, std::string* typed_ahead) {
  PictureSupport support;
  WriteAll(out_fd, kAskPictureSupport);
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (!TakePictureReplies(bytes, support)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fds[2] = {{in_fd, POLLIN, 0}, {signals::StopWakeFd(), POLLIN, 0}};
    const int ready = poll(fds, fds[1].fd < 0 ? 1 : 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fds[1].revents & POLLIN) != 0) break;
    char buffer[256];
    const ssize_t got = read(in_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  if (typed_ahead != nullptr) *typed_ahead = bytes;
  return support;
}

}  // namespace talven::terminal
