#include "tools/talven_dir/directory_reader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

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

bool ReadEntries(const std::string& path, std::vector<RealEntry>* entries, std::string* message) {
  DIR* dir = opendir(path.c_str());
  if (!dir) {
    *message = path + ": " + std::strerror(errno);
    return false;
  }
  errno = 0;
  while (dirent* e = readdir(dir)) {
    RealEntry entry{e->d_name, {}};
    if (entry.name.empty() || entry.name[0] == '.') continue;
    std::string full = path + "/" + entry.name;
    if (stat(full.c_str(), &entry.status) != 0) continue;  // a dangling link, or gone meanwhile
    if (!S_ISREG(entry.status.st_mode) && !S_ISDIR(entry.status.st_mode)) continue;
    entries->push_back(std::move(entry));
  }
  closedir(dir);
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
