#include "tools/talven_dir/directory_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

namespace talven::tools {
namespace {

struct RealEntry {
  std::string name;
  struct stat status;
};

// A link whose target is missing, or an entry gone since it was read: not shown, as a DOS disk
// has no such entries.
bool IsGone(int errno_value) {
  return errno_value == ENOENT || errno_value == ENOTDIR || errno_value == ELOOP;
}

bool ReadEntries(const std::string& path, std::vector<RealEntry>* entries, std::string* message) {
  DIR* dir = opendir(path.c_str());
  if (!dir) {
    *message = path + ": " + std::strerror(errno);
    return false;
  }
  for (;;) {
    errno = 0;
    dirent* e = readdir(dir);
    if (e == nullptr) break;
    RealEntry entry{e->d_name, {}};
    if (entry.name.empty() || entry.name[0] == '.') continue;
    if (fstatat(dirfd(dir), e->d_name, &entry.status, 0) != 0) {
      if (IsGone(errno)) continue;
      // A listing without the entry would be wrong: say why it cannot be made. Without search
      // permission on the directory no entry can be looked at, so the directory is named.
      const int error = errno;
      const bool searchable = faccessat(dirfd(dir), ".", X_OK, AT_EACCESS) == 0;
      *message = (searchable ? path + "/" + entry.name : path) + ": " + std::strerror(error);
      closedir(dir);
      return false;
    }
    if (!S_ISREG(entry.status.st_mode) && !S_ISDIR(entry.status.st_mode)) continue;
    entries->push_back(std::move(entry));
  }
  const int read_error = errno;
  closedir(dir);
  if (read_error != 0) {
    *message = path + ": " + std::strerror(read_error);
    return false;
  }
  return true;
}

}  // namespace

bool ReadDirectory(const std::string& path, DirectoryContents* contents, std::string* message) {
  std::vector<RealEntry> real;
  if (!ReadEntries(path, &real, message)) return false;

  // The DOS names are given in the order of the real names, so the same directory always gets
  // the same ones.
  std::sort(real.begin(), real.end(),
            [](const RealEntry& a, const RealEntry& b) { return a.name < b.name; });
  std::vector<std::string> names;
  for (const RealEntry& entry : real) names.push_back(entry.name);
  std::vector<DosName> dos_names = ShortNames(names);

  contents->entries.clear();
  for (size_t i = 0; i < real.size(); ++i) {
    ListedEntry entry;
    entry.name = dos_names[i];
    entry.is_directory = S_ISDIR(real[i].status.st_mode);
    entry.size = entry.is_directory ? 0 : static_cast<std::uint64_t>(real[i].status.st_size);
    time_t modified = real[i].status.st_mtime;
    localtime_r(&modified, &entry.modified);
    contents->entries.push_back(entry);
  }
  std::sort(contents->entries.begin(), contents->entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) {
              return std::tie(a.name.base, a.name.extension) <
                     std::tie(b.name.base, b.name.extension);
            });

  struct statvfs disk;
  contents->free_bytes =
      statvfs(path.c_str(), &disk) == 0
          ? static_cast<std::uint64_t>(disk.f_bavail) * static_cast<std::uint64_t>(disk.f_frsize)
          : 0;
  return true;
}

}  // namespace talven::tools
