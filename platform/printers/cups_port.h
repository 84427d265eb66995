#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/printers/job_port.h"

namespace talven::printers {

/// Checks the part of a cups: target after the colon: empty, "QUEUE" or "QUEUE/INSTANCE";
/// false with `*error` saying why when it is none of them.
bool CheckCupsQueueName(std::string_view queue, std::string* error);

/// True when the programs were built with CUPS.
bool HaveCups();

/// The bounded waits of an IPP printer or a CUPS scheduler: connecting, and each answer or bit
/// of progress.
inline constexpr int kIppTimeoutMs = 10000;

/// "cups:QUEUE" (empty: the default queue; QUEUE/INSTANCE an lpoptions instance): the bytes
/// unchanged as one raw job to a queue of the CUPS scheduler (`server` "host:port", or empty for
/// the one `cupsServer()` names). Nothing is asked at the first statement: the queue is looked up
/// when the job is sent, at the end, and a job that is not accepted is reported in the
/// scheduler's own words when it gave some ("cups:QUEUE: the print job was not accepted: ...").
/// Built without CUPS, every job is refused so.
std::unique_ptr<JobDestination> MakeCupsRawDestination(std::string queue, std::string title,
                                                       std::string server = "",
                                                       int timeout_ms = kIppTimeoutMs);

/// The CUPS scheduler that a cups: printer sends its job to: the one the system is set up to use
/// (empty `server`), or the one at `server` ("host:port").
class PrintQueue {
 public:
  explicit PrintQueue(std::string server) : server_(std::move(server)) {}
  const std::string& server() const { return server_; }

 private:
  std::string server_;
};

/// The scheduler for a CupsPort.
std::unique_ptr<PrintQueue> MakeCupsQueue(const std::string& server = "");

/// A CUPS queue as the printer: "cups:QUEUE", "cups:QUEUE/INSTANCE", or "cups:" for the
/// default queue. A job port whose destination is the queue taking raw jobs
/// (MakeCupsRawDestination): the bytes are collected and sent as one raw job named `title` when
/// the program ends, whichever way; a program that printed nothing sends no job. A job that
/// cannot be submitted makes the end fail with the spooler's message; a job accepted leaves its
/// request id ("request id is QUEUE-ID (1 file(s))", as lp says it) on standard error.
class CupsPort : public JobPort {
 public:
  /// `wait_notice` (may be null) hears of the wait for the job to be printed.
  CupsPort(std::string queue, std::string title, std::unique_ptr<PrintQueue> spooler,
           terminal::WaitNotice* wait_notice = nullptr);
};

}  // namespace talven::printers
