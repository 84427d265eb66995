/*
 * Locks are tried with flock first and with an open-file-description lock where flock fails for
 * want of support.
 */
#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace talven::files {
namespace {

struct flock WholeFile(short type) {
  // The braces also zero l_pid, which the F_OFD commands require.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // Length 0 reaches to the end of the file, however far it grows.
  lock.l_len = 0;
  return lock;
}

}  // namespace

int TryLockExclusive(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP) {
    return errno == EAGAIN ? EWOULDBLOCK : errno;
  }
  struct flock lock = WholeFile(F_WRLCK);
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
}

bool LockedByAnother(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return false;
  if (errno == EWOULDBLOCK) return true;
  // Without flock the holder took a lock of the other kind.
  struct flock lock = WholeFile(F_WRLCK);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;  // unknown: keep the file
  // F_OFD_GETLK takes nothing; it sets l_type to F_UNLCK when no lock stands in the way.
  return lock.l_type != F_UNLCK;
}

}  // namespace talven::files
