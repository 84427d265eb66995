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

/// What a stop signal (SIGHUP, SIGINT, SIGQUIT, SIGTERM) does while a writer exists.
enum class StopHandling {
  /// It waits until the writer is gone, so that a file being saved is put in place or dropped
  /// first (the data files, whose writers live only while a program saves; such a writer must
  /// never live across a wait for the user).
  kHeldWhileOpen,
  /// It ends the program at once, as it would without a writer: an unnamed new version goes
  /// with the process, and a named one is removed by the handlers of RemoveTemporariesOnStop,
  /// which the program installs. Only the steps that name, rename or remove a file hold the
  /// signals back. For output that takes long to make (the preview's pages).
  kEndsTheProgram,
};

/// How OpenReplacingWriter writes.
struct ReplacingOptions {
  TemporaryKind temporary = TemporaryKind::kUnnamedWhereSupported;
  StopHandling stops = StopHandling::kHeldWhileOpen;
};

/// A writer whose Commit makes its bytes the content of the regular file it was opened for, in
/// one step (see OpenReplacingWriter). Write and Commit return 0 or the suite's error number.
class ReplacingWriter : public DiskWriter {
 public:
  /// All bytes are written: the new version waits for Commit under a hidden name beside the file
  /// (".NAME.talven-PID-XXXXXX"), its descriptor kept open for the lock that shows it alive to
  /// RemoveStaleTemporaries. Write must not follow. 0 or an error number.
  virtual int SetAside() = 0;
  /// The system's error (errno) behind the last failure; 0 when there was none.
  virtual int system_error() const = 0;
};

/// Opens a writer for the regular file `path`. A link is followed: the file it points to is
/// replaced, not the link; but a link in a sticky folder that everyone may write is followed
/// only when it belongs to the caller or the folder's owner (see ResolveLinks). The new version
/// keeps the old file's mode, its owner and group as far as the process may set them, its
/// access list (or the open fails rather than leave the file more open) and its user
/// attributes; a new file gets the usual mode (0666 less the umask). A file with more than one
/// link is written over in place once the new version is complete beside it, so that the links
/// stay. The new version is never more open than its final mode, a kill leaves at most a file
/// named ".NAME.talven-PID-XXXXXX" (NAME shortened with a hash where the name would be too
/// long; only in the moment of replacing, after SetAside, or on a file system without
/// O_TMPFILE), and the next writer of NAME removes those that no writer holds locked and whose
/// process no longer runs. With StopHandling::kHeldWhileOpen a caught or uncaught stop never
/// leaves a named file; with kEndsTheProgram a caught one never does once
/// RemoveTemporariesOnStop is installed.
/// Returns 0, or the error number: 75 for a place that is not a regular file, a file the
/// process may not write or that has no write permission (also for root), or a link that is
/// not followed; 70 for a read-only file system. `system_error`, when given, gets the errno
/// behind an error (EISDIR for a folder, 0 for another file that is not a regular one).
int OpenReplacingWriter(const std::string& path, const ReplacingOptions& options,
                        std::unique_ptr<ReplacingWriter>* writer, int* system_error = nullptr);

/// OpenReplacingWriter for the data files: `kind` of temporary, stops held while it is open.
int OpenReplacingWriter(const std::string& path, TemporaryKind kind,
                        std::unique_ptr<DiskWriter>* writer);

/// Installs handlers for the stop signals that remove the named new versions of the writers
/// opened with StopHandling::kEndsTheProgram, then end the program by the same signal.
void RemoveTemporariesOnStop();

/// The reason of a failure in words, for a message "cannot write FILE: REASON": the system's
/// text for `system_error`, or what the error number `error` means when there is none.
std::string FailureText(int error, int system_error);

}  // namespace talven::files
