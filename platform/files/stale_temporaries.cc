#include "platform/files/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_lock.h"

namespace talven::files {
namespace {

// How the writer names a new version beside NAME: ".NAME.talven-PID-XXXXXX".
constexpr std::string_view kTemporaryMark = ".talven-";

// NAME of a temporary's name, or nothing when it is not one.
std::string_view NameOfTemporary(std::string_view entry) {
  if (entry.size() < 2 || entry[0] != '.') return {};
  const size_t mark = entry.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark < 2) return {};
  return entry.substr(1, mark - 1);
}

}  // namespace

void RemoveStaleTemporaries(const std::string& directory,
                            const std::function<bool(std::string_view name)>& belongs) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = NameOfTemporary(entry->d_name);
    if (name.empty() || !belongs(name)) continue;
    const int file =
        openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    struct stat opened;
    struct stat named;
    // The lock is free: no writer holds the file. The name must still be that file's when it
    // is removed.
    if (fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) && !LockedByAnother(file) &&
        fstatat(dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
    close(file);
  }
  closedir(dir);
}

}  // namespace talven::files
