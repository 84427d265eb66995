#pragma once

#include <memory>
#include <string>

#include "platform/printers/ipp_target.h"
#include "platform/printers/job_port.h"
#include "platform/printers/render_settings.h"

namespace talven::printers {

/// The bounded waits of an IPP printer: connecting, and each answer or bit of progress.
inline constexpr int kIppTimeoutMs = 10000;

/// A printer spoken to over IPP (libcups, loaded at the first statement). The first statement
/// asks the printer what it takes: a printer that cannot be reached or does not answer in time
/// fails it with 24, one that refuses (not accepting jobs, no format the suite can send, a user
/// name and password asked for) with 57. At the end the run goes as one job named `title`: the
/// bytes unchanged when the printer takes the DeskJet's language, else the pages drawn as the
/// preview draws them (on the printer's default paper, letter or A4), as PDF or else PWG
/// raster. The job id is noted as lp does; a job that is not accepted names the cause.
std::unique_ptr<JobDestination> MakeIppDestination(std::string name, IppAddress address,
                                                   std::string title, RenderSettings settings,
                                                   int timeout_ms = kIppTimeoutMs);

/// "cups-pdf:QUEUE" (empty: the default queue; QUEUE/INSTANCE an lpoptions instance, whose
/// options, like the queue's own, go with the job): the pages drawn as for an IPP printer and
/// sent to a queue of the CUPS scheduler (the one `cupsServer()` names, as CUPS_SERVER or
/// client.conf set it), which converts them for its printer. Fails and reports as an IPP printer
/// does.
std::unique_ptr<JobDestination> MakeCupsPdfDestination(std::string queue, std::string title,
                                                       RenderSettings settings,
                                                       int timeout_ms = kIppTimeoutMs);

}  // namespace talven::printers
