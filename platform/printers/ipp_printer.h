#pragma once

#include <memory>
#include <string>

#include "platform/printers/cups_port.h"
#include "platform/printers/ipp_target.h"
#include "platform/printers/job_port.h"
#include "platform/printers/render_settings.h"

namespace talven::printers {

// The printers spoken to over IPP (libcups, loaded when first needed) are one destination of
// three kinds: a printer of its own (ipp:, ipps:), a CUPS queue that gets the drawn pages
// (cups-pdf:) and a CUPS queue that gets the bytes raw (cups:, cups_port.h). Each request goes over
// a connection of its own that gives up once the time limit passes without progress, or at once on
// a stop signal while the dialogue runs. A queue is looked up one way: the default queue (empty) or
// QUEUE/INSTANCE as lpoptions names it, its state asked of the scheduler, the user's options for it
// (lpoptions) sent with the job. The job is one Print-Job named `title`; the job id is noted as lp
// does ("request id is PRINTER-ID (1 file(s))").

/// How long a job that a printer has accepted may go without any change in it or in its printer
/// before the follow-up gives up on it (Error 24; the job stays where it is). A printer that
/// gives no answer at all is given up after `timeout_ms`.
inline constexpr int kJobQuietMs = 2 * 60 * 1000;

/// A printer spoken to over IPP. The first statement asks the printer what it takes: a printer
/// that cannot be reached or does not answer in time fails it with 24, one that refuses (not
/// accepting jobs, no format the suite can send, a user name and password asked for) with 57. At
/// the end the run goes as one job: the bytes unchanged when the printer takes the DeskJet's
/// language, else the pages drawn as the preview draws them (on the printer's default paper,
/// letter or A4), as PDF or else PWG raster. A job that is not accepted names the cause; one that
/// is accepted is followed until it is printed, within `timeout_ms` and `job_quiet_ms`.
std::unique_ptr<JobDestination> MakeIppDestination(std::string name, IppAddress address,
                                                   std::string title, RenderSettings settings,
                                                   int timeout_ms = kIppTimeoutMs,
                                                   int job_quiet_ms = kJobQuietMs);

/// "cups-pdf:QUEUE" (empty: the default queue; QUEUE/INSTANCE an lpoptions instance): the pages
/// drawn as for an IPP printer and sent to a queue of the CUPS scheduler (the one `cupsServer()`
/// names, as CUPS_SERVER or client.conf set it), which converts them for its printer. The queue
/// is looked up at the first statement; fails and reports as an IPP printer does.
std::unique_ptr<JobDestination> MakeCupsPdfDestination(std::string queue, std::string title,
                                                       RenderSettings settings,
                                                       int timeout_ms = kIppTimeoutMs);

/// How long the check at start waits for the printer or scheduler.
inline constexpr int kStartCheckMs = 2000;

/// The check at start, before the dialogue, of an ipp:// or ipps:// printer (`name` as the user
/// wrote it) and of a cups: (`drawn` false) or cups-pdf: queue: false with `*why` when the
/// printer or the scheduler answers that the setting cannot work (no such queue or path, a
/// user name and password wanted, no format the suite can send, a raw queue for drawn pages or
/// a driverless queue for raw PCL). A printer or scheduler that does not answer within
/// `wait_ms`, is busy or does not accept jobs now passes: it may be switched on or let go before
/// the first printer statement, which then reports it as before.
bool CheckIppPrinterAtStart(const std::string& name, const IppAddress& address, std::string* why,
                            int wait_ms = kStartCheckMs);
bool CheckCupsQueueAtStart(const std::string& queue, bool drawn, std::string* why,
                           int wait_ms = kStartCheckMs);

}  // namespace talven::printers
