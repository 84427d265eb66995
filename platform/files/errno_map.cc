/*
 * Two switches turn a system errno into one of the suite's error numbers, and such a number into
 * words. The first folds many errnos into few numbers, so the second can name only the group, not
 * the exact cause. Both have a default, so an unlisted value still gets an answer.
 */
#include "platform/files/errno_map.h"

#include <cerrno>

#include "common/run_error.h"

namespace talven::files {

int FileErrorNumber(int errno_value, bool in_path) {
  switch (errno_value) {
    case ENOENT:
      // The kernel gives ENOENT for a missing file and a missing folder alike, so the caller has
      // to say which one it looked up.
      return in_path ? err::kPathNotFound : err::kFileNotFound;
    case ENOTDIR:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return err::kAccessDenied;
    case EROFS:
      return err::kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case EIO:
      return err::kDeviceIo;
    case EMFILE:
    case ENFILE:
      return err::kTooManyFiles;
    case ENOMEM:
      return err::kOutOfMemory;
    case ENAMETOOLONG:
      return err::kBadFileName;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return err::kDiskNotReady;
    case ELOOP:
      return err::kPathNotFound;
    // EBADF, for one, ends here, and so would 0: call this only after a failure.
    default:
      return err::kInternal;
  }
}

const char* FileErrorText(int error_number) {
  switch (error_number) {
    case err::kFileNotFound:
      return "file not found";
    case err::kPathNotFound:
      return "a folder on the way is missing";
    case err::kAccessDenied:
      return "access denied (no permission, or not a regular file)";
    case err::kWriteProtected:
      return "the file system is read-only";
    case err::kDiskFull:
      return "the disk is full";
    case err::kDeviceIo:
      return "input/output error";
    case err::kTooManyFiles:
      return "too many open files";
    case err::kOutOfMemory:
      return "out of memory";
    case err::kBadFileName:
      return "bad file name";
    case err::kDiskNotReady:
      return "the disk is not ready";
    // kInternal has no case of its own, so an unmapped errno reads as this text.
    default:
      return "the file could not be written";
  }
}

}  // namespace talven::files
