/*
 * Writes printer data to a device file and turns the ways this can end into printer statuses. The
 * first write opens the device, and the descriptor then stays open until the port is destroyed.
 * The status source is consulted after a stall or an EIO; other errors are mapped from errno
 * alone.
 */
#include "platform/printers/device_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/printers/deadline_write.h"

namespace talven::printers {
namespace {

class DriverStatus : public LpStatusSource {
 public:
  int Read(int fd) override {
    int status = 0;
    if (ioctl(fd, LPGETSTATUS, &status) != 0) return -1;
    // The mask keeps the result within 0 to 255, so that a real status is not mistaken for the -1
    // of a failed call.
    return status & 0xFF;
  }
};

PrinterStatus StatusOfOpenErrno(int errno_value) {
  switch (errno_value) {
    case ENOENT:  // a USB printer that is switched off has no device file
    case ENXIO:   // no such device, or a FIFO without a reader
    case ENODEV:
    case EBUSY:
    case EAGAIN:
    case ETIMEDOUT:
      return PrinterStatus::kTimeout;
    case ENOSPC:
      return PrinterStatus::kOutOfPaper;
    default:
      return PrinterStatus::kIoError;
  }
}

}  // namespace

std::unique_ptr<LpStatusSource> MakeLpStatusSource() { return std::make_unique<DriverStatus>(); }

// The fault and select bits are active when clear, so 0x48 (no fault, not selected) gives
// kTimeout, while 0x00 is already a fault before the select bit is looked at.
PrinterStatus StatusOfLpStatus(int lp_status, PrinterStatus otherwise) {
  if (lp_status < 0) return otherwise;
  if (lp_status & LP_POUTPA) return PrinterStatus::kOutOfPaper;
  if (!(lp_status & LP_PERRORP)) return PrinterStatus::kIoError;
  if (!(lp_status & LP_PSELECD)) return PrinterStatus::kTimeout;
  return otherwise;
}

DevicePort::DevicePort(std::string path, std::unique_ptr<LpStatusSource> status, int stall_ms)
    : path_(std::move(path)),
      status_(status ? std::move(status) : MakeLpStatusSource()),
      stall_ms_(stall_ms) {}

DevicePort::~DevicePort() {
  if (fd_ >= 0) close(fd_);
}

PrinterStatus DevicePort::Open() {
  // O_NONBLOCK is what lets WriteWithDeadline see EAGAIN and measure a stall; it also makes a FIFO
  // without a reader fail here instead of blocking.
  fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return StatusOfOpenErrno(errno);
  // The parallel port driver then reports an error at once instead of retrying for ever;
  // other devices do not know the call.
  ioctl(fd_, LPABORT, 1);
  return PrinterStatus::kOk;
}

PortResult DevicePort::Write(std::string_view bytes) {
  // A failed open leaves fd_ negative, so the next Write tries to open the device again.
  if (fd_ < 0) {
    PrinterStatus opened = Open();
    if (opened != PrinterStatus::kOk) return {0, opened};
  }
  DeadlineWriteResult result = WriteWithDeadline(fd_, bytes, stall_ms_, false);
  switch (result.outcome) {
    case DeadlineWriteResult::Outcome::kDone:
      return {result.done, PrinterStatus::kOk};
    case DeadlineWriteResult::Outcome::kStalled:
      return {result.done, StatusOfLpStatus(status_->Read(fd_), PrinterStatus::kTimeout)};
    case DeadlineWriteResult::Outcome::kFailed:
      break;
  }
  switch (result.error) {
    case ENOSPC:
      return {result.done, PrinterStatus::kOutOfPaper};
    case ETIMEDOUT:
    case ENODEV:
      return {result.done, PrinterStatus::kTimeout};  // switched off or unplugged
    case EIO:
      return {result.done, StatusOfLpStatus(status_->Read(fd_), PrinterStatus::kIoError)};
    default:
      return {result.done, PrinterStatus::kIoError};
  }
}

}  // namespace talven::printers
