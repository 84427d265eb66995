#include "platform/file_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace talven {

PrinterStatus StatusOfWriteErrno(int errno_value) {
  switch (errno_value) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return PrinterStatus::kOutOfPaper;
    case EAGAIN:
    case ETIMEDOUT:
      return PrinterStatus::kTimeout;
    default:
      return PrinterStatus::kIoError;
  }
}

FilePort::~FilePort() {
  if (fd_ >= 0) close(fd_);
}

PortResult FilePort::Write(std::string_view bytes) {
  if (fd_ < 0 && open_errno_ == 0) {
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0) open_errno_ = errno;
  }
  if (fd_ < 0) return {0, StatusOfWriteErrno(open_errno_)};
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return {done, StatusOfWriteErrno(errno)};
    }
    done += static_cast<size_t>(put);
  }
  return {done, PrinterStatus::kOk};
}

}  // namespace talven
