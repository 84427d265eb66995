#include "platform/printers/file_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_lock.h"
#include "platform/signals/stop_request.h"

namespace talven::printers {
namespace {

// How often a run that waits for another run's job tries the lock again.
constexpr int kLockRetryMs = 50;

}  // namespace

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

void FilePort::Open() {
  fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    open_errno_ = errno;
    return;
  }
  const int locked = files::TryLockExclusive(fd_);
  if (locked == ENOLCK) {
    // No lock at all (flock and fcntl refused): a job written now could mix with another's.
    close(fd_);
    fd_ = -1;
    open_errno_ = ENOLCK;
    return;
  }
  if (locked != EWOULDBLOCK) return;
  try {
    WaitForLock();
  } catch (...) {
    // Nothing may be written without the lock.
    close(fd_);
    fd_ = -1;
    open_errno_ = EINTR;
    throw;
  }
}

void FilePort::WaitForLock() {
  // Ends the notice also when the wait is interrupted.
  struct Notice {
    terminal::WaitNotice* notice;
    ~Notice() {
      if (notice) notice->End();
    }
  } shown{notice_};
  if (notice_) {
    notice_->Begin(path_ + ": waiting for another program's print job on this file to end" +
                   " (Ctrl-C ends the wait)");
  }
  // Short tries rather than one blocking flock(): a stop request must end the wait at once.
  for (;;) {
    signals::ThrowIfStopRequested();
    pollfd wake{signals::StopWakeFd(), POLLIN, 0};
    poll(&wake, wake.fd >= 0 ? 1 : 0, kLockRetryMs);
    const int locked = files::TryLockExclusive(fd_);
    if (locked != EWOULDBLOCK && locked != EINTR) return;
  }
}

bool FilePort::Finish(std::string* message) {
  if (open_errno_ != ENOLCK) return true;
  *message = path_ + ": the file system has no locks (flock and fcntl), so nothing was written:" +
             " the job could have mixed with another program's";
  return false;
}

PortResult FilePort::Write(std::string_view bytes) {
  if (fd_ < 0 && open_errno_ == 0) Open();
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

}  // namespace talven::printers
