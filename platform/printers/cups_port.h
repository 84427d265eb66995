#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/printer_port.h"

namespace talven::printers {

/// What a print spooler made of a job.
struct QueueReply {
  bool accepted = false;
  std::string request_id;  ///< when accepted: "QUEUE-ID", as lp names the job
  std::string message;     ///< when not accepted: why, in the spooler's words or ours
};

/// A print spooler that takes a whole job at once.
class PrintQueue {
 public:
  virtual ~PrintQueue() = default;
  /// Submits `data` as one raw job named `title` to `queue` ("QUEUE" or "QUEUE/INSTANCE";
  /// empty: the default queue), with the options the user set for that destination.
  virtual QueueReply Submit(const std::string& queue, const std::string& title,
                            std::string_view data) = 0;
};

/// Checks the part of a cups: target after the colon: empty, "QUEUE" or "QUEUE/INSTANCE";
/// false with `*error` saying why when it is none of them.
bool CheckCupsQueueName(std::string_view queue, std::string* error);

/// True when the programs were built with CUPS.
bool HaveCups();
/// The CUPS spooler through libcups (a spooler that refuses every job when built without it):
/// the one the system is set up to use, or the one at `server` ("host:port").
std::unique_ptr<PrintQueue> MakeCupsQueue(const std::string& server = "");

/// A CUPS queue as the printer: "cups:QUEUE", "cups:QUEUE/INSTANCE", or "cups:" for the
/// default queue. The bytes are collected and sent as one raw job when the program ends,
/// whichever way; a program that printed nothing sends no job. A job that cannot be submitted
/// makes the end fail with the spooler's message; a job accepted leaves its request id
/// ("request id is QUEUE-ID (1 file(s))", as lp says it) as the end's message.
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

}  // namespace talven::printers
