#include "platform/files/bounded_read.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace talven::files {
namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kChunk = 64 * 1024;

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::string LimitText(size_t limit) {
  if (limit % kMiB == 0) return std::to_string(limit / kMiB) + " MiB";
  return std::to_string(limit) + " bytes";
}

std::string ReadBoundedFile(const std::string& path, size_t limit, ReadSource source,
                            std::string* contents, bool* too_large) {
  if (too_large != nullptr) *too_large = false;
  // Without O_NONBLOCK a FIFO would hold the open until a writer comes, past any stop request.
  Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return std::strerror(errno);
  struct stat st;
  if (fstat(file.fd, &st) != 0) return std::strerror(errno);
  const bool pipe = S_ISFIFO(st.st_mode);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode) && !(pipe && source == ReadSource::kRegularFileOrPipe)) {
    return "not a regular file";
  }
  const auto refuse_as_too_large = [&] {
    if (too_large != nullptr) *too_large = true;
    contents->clear();
    return "larger than " + LimitText(limit);
  };
  if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > limit) {
    return refuse_as_too_large();
  }
  contents->clear();
  if (S_ISREG(st.st_mode)) contents->reserve(static_cast<size_t>(st.st_size));
  const auto fail = [&](int error) {
    contents->clear();
    return std::string(std::strerror(error));
  };
  char buffer[kChunk];
  for (;;) {
    if (pipe) {
      // A FIFO without a writer yet reads as ended; poll() waits until a writer has come and
      // there are bytes, or it has gone.
      pollfd ready{file.fd, POLLIN, 0};
      if (poll(&ready, 1, -1) < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
    }
    const size_t want = std::min(sizeof buffer, limit + 1 - contents->size());
    const ssize_t got = read(file.fd, buffer, want);
    if (got > 0) {
      contents->append(buffer, static_cast<size_t>(got));
      if (contents->size() > limit) return refuse_as_too_large();
      continue;
    }
    if (got == 0) return "";
    if (errno == EINTR || (pipe && errno == EAGAIN)) continue;
    return fail(errno);
  }
}

}  // namespace talven::files
