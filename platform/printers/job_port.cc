/*
 * Buffers the printer bytes in memory between the first Write, which opens the destination, and
 * Finish, which delivers them in one call. The result of the opening is kept, and decides both
 * what later writes return and what Finish reports.
 */
#include "platform/printers/job_port.h"

#include <cstdio>

namespace talven::printers {

NoteLine NoteToStandardError(std::string program) {
  return [program = std::move(program)](const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), line.c_str());
  };
}

JobPort::JobPort(std::unique_ptr<JobDestination> destination, NoteLine note,
                 terminal::WaitNotice* wait_notice)
    : destination_(std::move(destination)), note_(std::move(note)) {
  destination_->SetWaitNotice(wait_notice);
}

PortResult JobPort::Write(std::string_view bytes) {
  if (!opened_) {
    opened_ = true;
    open_status_ = destination_->Open(&open_reason_);
  }
  if (open_status_ != PrinterStatus::kOk) return {0, open_status_};
  job_.append(bytes);
  return {bytes.size(), PrinterStatus::kOk};
}

bool JobPort::Finish(std::string* message) {
  // A repeated call returns true and leaves `*message` alone, even when the first one failed.
  if (finished_) return true;
  finished_ = true;
  if (open_status_ != PrinterStatus::kOk) {
    *message = destination_->Name() + ": " + open_reason_ + "; nothing was printed";
    return false;
  }
  // Also the way out when Write was never called, so that the destination was never opened.
  if (job_.empty()) return true;
  std::string reason;
  const bool sent = destination_->Deliver(job_, note_, &reason);
  if (!sent) *message = destination_->Name() + ": " + reason;
  return sent;
}

}  // namespace talven::printers
