#include "platform/printers/file_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_lock.h"
#include "platform/printers/shown_setting.h"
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
  // Never waits in open(): a FIFO put in the file's place after the start, or a device, is
  // written as a printer device is, without waiting for a reader and within its time limit.
  fd_ =
      open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  const int open_errno = fd_ < 0 ? errno : 0;
  struct stat st;
  const bool fifo_without_reader =
      open_errno == ENXIO && stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  if (fifo_without_reader || (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)))) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    device_ = std::make_unique<DevicePort>(path_);
    return;
  }
  if (fd_ < 0) {
    open_errno_ = open_errno;
    return;
  }
  fcntl(fd_, F_SETFL, O_APPEND);  // a regular file is written in blocking mode, as before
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
    notice_->Begin(ShownSetting(path_) +
                   ": waiting for another program's print job on this file to end" +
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
  *message = ShownSetting(path_) +
             ": the file system has no locks (flock and fcntl), so nothing was written:" +
             " the job could have mixed with another program's";
  return false;
}

PortResult FilePort::Write(std::string_view bytes) {
  if (fd_ < 0 && open_errno_ == 0 && !device_) Open();
  if (device_) return device_->Write(bytes);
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
