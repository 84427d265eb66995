#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/printer_port.h"

namespace talven {

/// A print spooler that takes a whole job at once.
class PrintQueue {
 public:
  virtual ~PrintQueue() = default;
  /// Submits `data` as one raw job named `title` to `queue` (empty: the default queue); false
  /// with the spooler's message when that fails.
  virtual bool Submit(const std::string& queue, const std::string& title, std::string_view data,
                      std::string* message) = 0;
};

/// True when the programs were built with CUPS.
bool HaveCups();
/// The CUPS spooler through libcups (a spooler that refuses every job when built without it):
/// the one the system is set up to use, or the one at `server` ("host:port").
std::unique_ptr<PrintQueue> MakeCupsQueue(const std::string& server = "");

/// A CUPS queue as the printer: "cups:QUEUE", or "cups:" for the default queue. The bytes are
/// collected and sent as one raw job when the program ends, whichever way; a program that
/// printed nothing sends no job. A job that cannot be submitted makes the end fail with the
/// spooler's message.
class CupsPort : public PrinterPort {
 public:
  CupsPort(std::string queue, std::string title, std::unique_ptr<PrintQueue> spooler);

  PortResult Write(std::string_view bytes) override;
  bool Finish(std::string* message) override;

 private:
  std::string queue_;
  std::string title_;
  std::unique_ptr<PrintQueue> spooler_;
  std::string job_;
  bool finished_ = false;
};

}  // namespace talven
