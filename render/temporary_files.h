#pragma once

#include <string>

namespace talven::render {

/// Files being written under a temporary name. A program that calls
/// RemoveTemporariesOnSignals has them removed when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends it,
/// so that an interrupted run leaves none behind.
///
/// Creates a new file from the mkstemps() `pattern` (which then holds its name) and registers
/// it, with the signals held back in between, so that no signal leaves it unregistered. The
/// descriptor, or -1 with errno set.
int CreateRegisteredTemporary(std::string& pattern, int suffix_length);
/// The file was renamed into place or removed: it is no longer the program's to clean up.
void ForgetTemporary(const std::string& path);
/// Installs the handlers: each removes the registered files, then ends the program by the same
/// signal as before.
void RemoveTemporariesOnSignals();

}  // namespace talven::render
