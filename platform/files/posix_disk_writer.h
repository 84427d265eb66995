#pragma once

#include <memory>
#include <string>

#include "common/disk.h"

namespace talven::files {

/// Where the new version of a file is written before it replaces the old one.
enum class TemporaryKind {
  /// A file without a name (O_TMPFILE) that gets one only when it is complete; a named file
  /// where the file system cannot make one.
  kUnnamedWhereSupported,
  /// Always a new file of a random name beside the old one (what file systems without O_TMPFILE
  /// get).
  kNamed,
};

/// A writer whose Commit makes its bytes the content of the regular file `path` in one step.
/// A link is followed: the file it points to is replaced, not the link. The new version keeps
/// the old file's mode, and its owner and group as far as the process may set them; a new file
/// gets the usual mode (0666 less the umask). The new version is never more open than its final
/// mode, a kill leaves at most a file named ".NAME.talven-PID-XXXXXX" (only in the moment of
/// replacing, or on a file system without O_TMPFILE), and the next writer of NAME removes those
/// left by processes that no longer run. The stop signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM) are
/// held back while the writer exists, so that a caught or uncaught stop never leaves a named
/// file; a writer must therefore never live across a wait for the user.
/// Returns 0, or the error number: 75 for a place that is not a regular file, or a file the
/// process may not write; 70 for a read-only file system.
int OpenReplacingWriter(const std::string& path, TemporaryKind kind,
                        std::unique_ptr<DiskWriter>* writer);

}  // namespace talven::files
