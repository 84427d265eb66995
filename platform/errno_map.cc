#include "platform/errno_map.h"

#include <cerrno>

#include "common/run_error.h"

namespace talven {

int FileErrorNumber(int errno_value, bool in_path) {
  switch (errno_value) {
    case ENOENT:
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
    default:
      return err::kInternal;
  }
}

}  // namespace talven
