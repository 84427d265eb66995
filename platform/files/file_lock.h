#pragma once

namespace talven::files {

/// Takes an exclusive lock on the whole open file `fd` without waiting: flock, or where the file
/// system has no flock (ENOLCK, as some network file systems) an open-file-description lock
/// (F_OFD_SETLK), which needs `fd` open for writing. Returns 0, EWOULDBLOCK when another holds
/// it, or the errno of the failure (ENOLCK when the file system has no lock at all). Closing
/// `fd` releases the lock.
int TryLockExclusive(int fd);

/// Whether another open file holds a lock of TryLockExclusive on the file open as `fd` (which
/// may be read-only). When it does not, the caller holds the flock until it closes `fd`.
bool LockedByAnother(int fd);

}  // namespace talven::files
