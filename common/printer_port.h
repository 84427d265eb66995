#pragma once

#include <cstddef>
#include <string_view>

namespace talven {

/// What the printer reports after taking bytes.
enum class PrinterStatus { kOk, kOutOfPaper, kIoError, kTimeout };

/// The error number of a printer status (0 for kOk).
int PrinterErrorNumber(PrinterStatus status);

/// How many bytes of a write the printer accepted, and its status after the last of them.
struct PortResult {
  size_t accepted;
  PrinterStatus status;
};

/// The connection to the printer: a file, a device, a socket or a print queue.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  /// Hands `bytes` to the printer. When the status is not kOk, `accepted` bytes went out and the
  /// next one failed.
  virtual PortResult Write(std::string_view bytes) = 0;
  /// Called once when the program ends, whichever way; a port that sends a whole job at the end
  /// (a print queue) submits it here and returns false with a message when that fails. A port
  /// may also leave a message when it succeeds (where a queue put the job).
  virtual bool Finish(std::string* /*message*/) { return true; }
};

}  // namespace talven
