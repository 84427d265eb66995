#pragma once

#include <memory>
#include <string>

#include "platform/printers/job_port.h"
#include "platform/printers/render_settings.h"

namespace talven::printers {

/// "pdf:FILE": the run's pages drawn as the preview draws them, in one PDF document on the
/// user's paper (`settings.paper`: letter or A4), saved at the end of the run as the data files are
/// (OpenReplacingWriter): FILE, or the file a link FILE points to, is replaced only once the
/// document is complete, and keeps its permissions. Whether FILE can be written is found out at the
/// first statement, which fails as a file printer's does (57, or 27 when the disk is full). A run
/// that puts nothing on paper leaves FILE as it was and says so. What falls outside the DeskJet's
/// printable area is noted as the preview's summary says it.
std::unique_ptr<JobDestination> MakePdfDestination(std::string path, RenderSettings settings);

}  // namespace talven::printers
