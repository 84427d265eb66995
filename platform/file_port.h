#pragma once

#include <string>

#include "common/printer_port.h"

namespace talven {

/// A printer that is a regular file: bytes are appended, so the output of several programs follows
/// one another as on paper. A file that cannot be opened or written fails the first byte.
class FilePort : public PrinterPort {
 public:
  explicit FilePort(std::string path) : path_(std::move(path)) {}
  ~FilePort() override;

  PortResult Write(std::string_view bytes) override;

 private:
  std::string path_;
  int fd_ = -1;
  int open_errno_ = 0;
};

/// The printer status of a failed write to a file or device.
PrinterStatus StatusOfWriteErrno(int errno_value);

}  // namespace talven
