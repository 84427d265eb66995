#include "platform/cups_port.h"

namespace talven {

CupsPort::CupsPort(std::string queue, std::string title, std::unique_ptr<PrintQueue> spooler)
    : queue_(std::move(queue)), title_(std::move(title)), spooler_(std::move(spooler)) {}

PortResult CupsPort::Write(std::string_view bytes) {
  job_.append(bytes);
  return {bytes.size(), PrinterStatus::kOk};
}

bool CupsPort::Finish(std::string* message) {
  if (finished_ || job_.empty()) return true;
  finished_ = true;
  std::string reason;
  if (spooler_->Submit(queue_, title_, job_, &reason)) return true;
  *message = (queue_.empty() ? "cups: (the default queue)" : "cups:" + queue_) +
             ": the print job was not accepted: " + reason;
  return false;
}

}  // namespace talven
