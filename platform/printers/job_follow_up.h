#pragma once

#include <string>
#include <vector>

#include "common/printer_port.h"

namespace talven::printers {

// A job that a printer or a CUPS queue has accepted is followed until it is on paper: the
// follow-up asks, again and again, how the job goes (job-state, job-state-reasons and the
// messages of the job) and how the printer is (printer-state, printer-state-reasons). This file
// is what those answers mean; ipp_printer.cc asks.

/// One look at a job and at its printer (IPP's enum values: job-state 3 pending to 9 completed,
/// printer-state 3 idle to 5 stopped).
struct JobSnapshot {
  int job_state = 0;                         ///< 0 when the job's state was not given
  std::vector<std::string> job_reasons;      ///< job-state-reasons
  std::string job_message;                   ///< job-printer-state-message, else job-state-message
  int printer_state = 0;                     ///< 0 when not given
  std::vector<std::string> printer_reasons;  ///< printer-state-reasons
  std::string printer_message;               ///< printer-state-message
};

/// What a look at the job means.
struct JobVerdict {
  enum class Outcome {
    kWaiting,  ///< not printed yet: ask again (`wait_text` says for what)
    kPrinted,  ///< completed without a fault
    kHeld,     ///< kept in its queue by a setting: a paused queue, a job held until later
    kFailed,   ///< not printed, or stopped by the printer: `status` is its printer error
  };
  Outcome outcome = Outcome::kWaiting;
  PrinterStatus status = PrinterStatus::kOk;
  /// kFailed: why, in our words with the printer's reason named ("the printer reports a paper
  /// jam (media-jam)"); kHeld: why the job waits; kWaiting: what the job waits for.
  std::string why;
  /// kFailed: whether the job is still at the printer or in its queue (a printer out of paper
  /// or jammed keeps it), rather than ended.
  bool stays = false;
};

/// The meaning of one look: a completed job is printed unless the printer says it ended with
/// errors; a cancelled or aborted one is the I/O error 57. While the job waits or prints, a
/// printer out of paper (media-empty, media-needed, in any of their forms) is 27 and a printer
/// fault that needs a hand at the printer (a jam, an open cover or door, a missing tray or
/// cartridge, in any form but -report) is 57; both leave the job where it is. A
/// paused queue or a held job is kHeld. Anything else is kWaiting.
JobVerdict JudgeJob(const JobSnapshot& snapshot);

/// The printer-state-reasons keyword `reason` without its severity suffix (-report, -warning,
/// -error), and the suffix in `*severity` ("" when it had none).
std::string ReasonKeyword(const std::string& reason, std::string* severity);

}  // namespace talven::printers
