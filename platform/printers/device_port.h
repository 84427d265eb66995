#pragma once

#include <memory>
#include <string>

#include "common/printer_port.h"

namespace talven::printers {

/// Where a device port learns how the printer is: the status byte of the parallel port
/// driver's LPGETSTATUS, which the USB printer driver gives in the same layout.
class LpStatusSource {
 public:
  virtual ~LpStatusSource() = default;
  /// The status byte of the printer open on `fd`, or -1 when the device has none.
  virtual int Read(int fd) = 0;
};

/// The status source of the real drivers (LPGETSTATUS).
std::unique_ptr<LpStatusSource> MakeLpStatusSource();

/// The printer status that a status byte shows (paper out, fault, off line), or `otherwise`
/// when it shows none of them or is unknown (-1).
PrinterStatus StatusOfLpStatus(int lp_status, PrinterStatus otherwise);

/// A printer on a character device: a parallel port (/dev/lpN) or a USB printer
/// (/dev/usb/lpN); a FIFO works the same way. Bytes are written without blocking; when the
/// printer takes no byte for `stall_ms` the statement fails. The status byte is read only
/// when a write stalls or fails (some printers mix status replies into their data when asked
/// too often): paper out is 27, a fault 57, off line 24; a stall is otherwise 24 and a failed
/// write 57. A device that is missing or cannot be opened (printer off or unplugged) is 24.
class DevicePort : public PrinterPort {
 public:
  static constexpr int kStallMs = 10000;

  explicit DevicePort(std::string path, std::unique_ptr<LpStatusSource> status = nullptr,
                      int stall_ms = kStallMs);
  ~DevicePort() override;

  PortResult Write(std::string_view bytes) override;

 private:
  PrinterStatus Open();

  std::string path_;
  std::unique_ptr<LpStatusSource> status_;
  int stall_ms_;
  int fd_ = -1;
};

}  // namespace talven::printers
