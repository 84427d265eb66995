#pragma once

#include <memory>
#include <string>

#include "platform/job_port.h"
#include "platform/render_settings.h"

namespace talven {

/// "pdf:FILE": the run's pages drawn as the preview draws them, in one PDF document on US
/// letter paper. The file is written under a name no one else can take (an unnamed file where the
/// file system allows it) in FILE's folder from the first statement on, and replaces FILE (or
/// the file a link FILE points to, keeping its permissions) only once it is complete. A folder
/// that cannot take it fails the first statement as a file printer does (57, or 27 when the
/// disk is full). A run that puts nothing on paper leaves FILE as it was and says so.
std::unique_ptr<JobDestination> MakePdfDestination(std::string path, RenderSettings settings);

}  // namespace talven
