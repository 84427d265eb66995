#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/printer_port.h"
#include "platform/terminal/wait_notice.h"

namespace talven::printers {

/// Writes one line for the user (standard error).
using NoteLine = std::function<void(const std::string&)>;

/// The NoteLine of the programs: the line on standard error after the name `program`, as every
/// message of theirs.
NoteLine NoteToStandardError(std::string program);

/// A printer that takes the run's printer bytes as one document when the program ends: a PDF
/// file, a driverless printer, a CUPS queue that converts what it gets or takes it raw.
class JobDestination {
 public:
  virtual ~JobDestination() = default;
  /// The printer as the user named it, for messages ("pdf:label.pdf").
  virtual std::string Name() const = 0;
  /// Made ready at the first printer statement: kOk, or the printer error of that statement
  /// with the cause in `*reason`.
  virtual PrinterStatus Open(std::string* reason) = 0;
  /// Renders and sends `stream` (not empty); false with the cause in `*reason`. Lines for the
  /// user (the job id, unknown fonts, a printer that keeps the job waiting) go to `note`.
  virtual bool Deliver(std::string_view stream, const NoteLine& note, std::string* reason) = 0;
  /// Where a destination that waits for its job to be printed says what it waits for (null:
  /// nowhere); must outlive the destination.
  virtual void SetWaitNotice(terminal::WaitNotice* /*notice*/) {}
};

/// Collects the run's bytes and hands them to a JobDestination when the program ends,
/// whichever way. The destination is opened by the first statement; when that fails, that
/// statement and every later one fail with its printer error, and the end names the cause. A
/// program that printed nothing sends nothing.
class JobPort : public PrinterPort {
 public:
  /// `wait_notice` (may be null, must outlive the port) hears of a wait for the job to be
  /// printed.
  JobPort(std::unique_ptr<JobDestination> destination, NoteLine note,
          terminal::WaitNotice* wait_notice = nullptr);

  PortResult Write(std::string_view bytes) override;
  bool Finish(std::string* message) override;

 private:
  std::unique_ptr<JobDestination> destination_;
  NoteLine note_;
  std::string job_;
  bool opened_ = false;
  PrinterStatus open_status_ = PrinterStatus::kOk;
  std::string open_reason_;
  bool finished_ = false;
};

}  // namespace talven::printers
