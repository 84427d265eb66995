#pragma once

#include <string>
#include <string_view>

#include "common/printer_port.h"

namespace talven {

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
/// are 24 (a network printer cannot tell that it is out of paper); a broken connection is 57,
/// and so is every statement after it. At the end the sending side is shut down and the port
/// waits, bounded, for the printer to close; bytes the printer never acknowledged make the end
/// fail with a message.
class SocketPort : public PrinterPort {
 public:
  explicit SocketPort(SocketTarget target, SocketTiming timing = {});
  ~SocketPort() override;

  PortResult Write(std::string_view bytes) override;
  bool Finish(std::string* message) override;

 private:
  PrinterStatus Connect();
  std::string Name() const;

  SocketTarget target_;
  SocketTiming timing_;
  int fd_ = -1;
  bool broken_ = false;
};

}  // namespace talven
