#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/printer_port.h"
#include "platform/terminal/wait_notice.h"

namespace talven::printers {

/// A network printer's raw port: "socket://HOST[:PORT]", the port 9100 when none is given; an
/// IPv6 address goes in brackets ("socket://[::1]:9100").
struct SocketTarget {
  std::string host;
  std::string port;
};

/// Reads a socket:// target; false with `*error` saying why when it is not one.
bool ParseSocketTarget(std::string_view target, SocketTarget* parsed, std::string* error);

/// The bounded waits of a socket port.
struct SocketTiming {
  int connect_ms = 10000;  ///< for the connection
  int stall_ms = 10000;    ///< for the printer to take more bytes
  int finish_ms = 10000;   ///< at the end, for the printer to close the connection
};

/// A printer reached over raw TCP. The connection is made by the first statement; a
/// connection that is refused or not made in time, and a printer that takes no byte in time,
/// are 24 (a network printer cannot tell that it is out of paper), and the end names the cause
/// ("the printer cannot be reached (Connection refused)"); a broken connection is 57, and so is
/// every statement after it. The kernel holds for the printer about what a printer's input
/// buffer holds (SO_SNDBUF), so that a printer that stops reading stops the statement it did not
/// take; bytes sent but not acknowledged by the printer for `stall_ms` (SIOCOUTQ) are 24 as well,
/// at the first statement that finds them so. At the end the sending side is shut down and the
/// port waits, bounded, for the printer to close, told to `wait_notice` (may be null) when it
/// lasts; bytes the printer never acknowledged make the end fail with a message.
class SocketPort : public PrinterPort {
 public:
  explicit SocketPort(SocketTarget target, SocketTiming timing = {},
                      terminal::WaitNotice* wait_notice = nullptr);
  ~SocketPort() override;

  PortResult Write(std::string_view bytes) override;
  bool Finish(std::string* message) override;

 private:
  PrinterStatus Connect();
  bool AcknowledgementsStalled();
  std::string Name() const;

  SocketTarget target_;
  SocketTiming timing_;
  terminal::WaitNotice* wait_notice_;
  std::string cause_;  // why the connection could not be made
  int fd_ = -1;
  bool broken_ = false;
  size_t sent_ = 0;          // bytes the kernel took so far
  size_t acknowledged_ = 0;  // of them, acknowledged by the printer when last looked at
  std::chrono::steady_clock::time_point acknowledged_at_;
};

}  // namespace talven::printers
