#include "platform/files/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/run_error.h"
#include "platform/files/errno_map.h"
#include "platform/files/link_walk.h"
#include "platform/files/posix_disk_writer.h"

namespace talven::files {
namespace {

std::vector<std::string> SplitPath(std::string_view rest) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  parts.push_back(part);
  return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entry of `dir` named `name`: the exact name when it exists, else the first entry that
// matches without regard to case, else empty.
std::string FindEntry(const std::string& dir, const std::string& name, int* error) {
  std::string exact = Join(dir, name);
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) return name;
  *error = errno;
  if (name == "." || name == "..") return "";
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) {
    *error = errno;
    return "";
  }
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  if (found.empty()) *error = ENOENT;
  return found;
}

class PosixReader : public DiskReader {
 public:
  explicit PosixReader(int fd) : fd_(fd) {}
  ~PosixReader() override { close(fd_); }
  long Read(char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = read(fd_, buffer, size);
      if (got >= 0) return got;
      if (errno != EINTR) return -FileErrorNumber(errno);
    }
  }

 private:
  int fd_;
};

}  // namespace

int PosixDisk::Resolve(const std::string& name, bool for_writing, std::string* path) const {
  if (name.find('\0') != std::string::npos) return err::kBadFileName;
  std::string dir;
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    char drive = rest[0];
    if (drive == 'B') {
      // The folder that stands for drive B is its disk: without it the drive has no disk.
      struct stat st;
      if (stat(drive_b_.c_str(), &st) != 0 ? errno == ENOENT || errno == ENOTDIR
                                           : !S_ISDIR(st.st_mode)) {
        return err::kDiskNotReady;
      }
      dir = drive_b_;
    } else if (drive != 'C') {
      return err::kFileNotFound;  // an invalid drive
    }
    rest.remove_prefix(2);
  }
  std::vector<std::string> parts = SplitPath(rest);
  if (parts.back().empty()) return err::kBadFileName;
  if (parts.size() > 1 && parts.front().empty()) {
    // A name that starts with a separator starts at the root of its drive.
    dir = dir.empty() ? "/" : dir;
  }
  for (size_t i = parts.front().empty() ? 1 : 0; i + 1 < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    int error = 0;
    std::string entry = FindEntry(dir, parts[i], &error);
    if (entry.empty()) {
      if (parts[i] == "." || parts[i] == "..") {
        entry = parts[i];
      } else {
        return FileErrorNumber(error, true);
      }
    }
    dir = Join(dir, entry);
    struct stat st;
    if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return FileErrorNumber(errno, true);
    if (!S_ISDIR(st.st_mode)) return err::kPathNotFound;
  }
  int error = 0;
  std::string entry = FindEntry(dir, parts.back(), &error);
  if (entry.empty()) {
    if (!for_writing || error != ENOENT) return FileErrorNumber(error);
    entry = parts.back();
  }
  *path = Join(dir, entry);
  return 0;
}

int PosixDisk::OpenForReading(const std::string& name, std::unique_ptr<DiskReader>* reader) {
  std::string found;
  if (int error = Resolve(name, false, &found)) return error;
  // Links are followed as a save follows them: one planted by another user in a shared folder
  // is refused.
  std::string path;
  if (int error = ResolveLinks(found, &path)) return FileErrorNumber(error);
  // Only a regular file holds data: a directory, a FIFO (which would wait for a writer) or a
  // device (which may never end) is refused at once, before and after opening it without
  // waiting.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FileErrorNumber(errno);
  if (!S_ISREG(st.st_mode)) return err::kAccessDenied;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return FileErrorNumber(errno);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return err::kAccessDenied;
  }
  *reader = std::make_unique<PosixReader>(fd);
  return 0;
}

int PosixDisk::OpenForWriting(const std::string& name, std::unique_ptr<DiskWriter>* writer) {
  std::string path;
  if (int error = Resolve(name, true, &path)) return error;
  return OpenReplacingWriter(path, temporary_kind_, writer);
}

}  // namespace talven::files
