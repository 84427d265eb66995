#pragma once

#include <memory>
#include <string>

#include "common/printer_port.h"
#include "platform/printers/device_port.h"
#include "platform/terminal/wait_notice.h"

namespace talven::printers {

/// A printer that is a regular file: bytes are appended, so the output of several programs follows
/// one another as on paper. A file that cannot be opened or written fails the first byte.
///
/// Each run's job stays in one piece, as a spooler keeps it: from the first byte to the end of
/// the run the port holds an exclusive lock (flock, or an fcntl lock where flock gives ENOLCK) on
/// the file. A run that finds the file locked by another waits until that job ends, telling
/// `notice` (when given) so; a stop request (Ctrl-C) ends the wait by throwing `Interrupted`. A
/// file system without locks of either kind fails the first byte (an I/O error, ENOLCK), as the job
/// could not stay whole. A FIFO or device found in the file's place when the first byte is written
/// (made after the start) is written as a DevicePort writes it: never waiting in open() for a
/// reader (none: error 24 at once), and within the device's time limit.
class FilePort : public PrinterPort {
 public:
  explicit FilePort(std::string path, terminal::WaitNotice* notice = nullptr)
      : path_(std::move(path)), notice_(notice) {}
  ~FilePort() override;

  PortResult Write(std::string_view bytes) override;
  /// Says why nothing was written when the file system had no lock to keep the job whole.
  bool Finish(std::string* message) override;

 private:
  void Open();
  void WaitForLock();

  std::string path_;
  terminal::WaitNotice* notice_;
  int fd_ = -1;
  int open_errno_ = 0;
  std::unique_ptr<DevicePort> device_;  // what is there is not a regular file
};

/// The printer status of a failed write to a file or device.
PrinterStatus StatusOfWriteErrno(int errno_value);

}  // namespace talven::printers
