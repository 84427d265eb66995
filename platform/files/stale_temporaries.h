#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace talven::files {

/// Removes the new versions that writers of OpenReplacingWriter left in `directory` (hidden
/// files ".NAME.talven-...") for the files NAME that `belongs` accepts, once their writer is
/// gone: killed (SIGKILL, a crash, the machine stopped) before it put them in place or removed
/// them. A writer holds an exclusive lock (TryLockExclusive) on its named new version for the whole
/// life of that file, so a file whose lock can be taken has no writer, whatever process, namespace
/// or host it ran in; a live writer's file is never touched. Only regular files are removed.
void RemoveStaleTemporaries(const std::string& directory,
                            const std::function<bool(std::string_view name)>& belongs);

}  // namespace talven::files
