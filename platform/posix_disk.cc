#include "platform/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/run_error.h"
#include "platform/errno_map.h"

namespace talven {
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

class PosixWriter : public DiskWriter {
 public:
  PosixWriter(int fd, std::string temp_path, std::string final_path)
      : fd_(fd), temp_path_(std::move(temp_path)), final_path_(std::move(final_path)) {}
  ~PosixWriter() override {
    if (fd_ >= 0) {
      close(fd_);
      unlink(temp_path_.c_str());
    }
  }
  int Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t put = write(fd_, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        return FileErrorNumber(errno);
      }
      bytes.remove_prefix(static_cast<size_t>(put));
    }
    return 0;
  }
  int Commit() override {
    int error = 0;
    if (fsync(fd_) != 0 && errno != EINVAL) error = FileErrorNumber(errno);
    if (close(fd_) != 0 && error == 0) error = FileErrorNumber(errno);
    fd_ = -1;
    if (error == 0 && rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
      error = FileErrorNumber(errno);
    }
    if (error != 0) unlink(temp_path_.c_str());
    return error;
  }

 private:
  int fd_;
  std::string temp_path_;
  std::string final_path_;
};

}  // namespace

int PosixDisk::Resolve(const std::string& name, bool for_writing, std::string* path) const {
  if (name.find('\0') != std::string::npos) return err::kBadFileName;
  std::string dir;
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    char drive = rest[0];
    if (drive == 'B') {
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
  std::string path;
  if (int error = Resolve(name, false, &path)) return error;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileErrorNumber(errno);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return err::kAccessDenied;
  }
  *reader = std::make_unique<PosixReader>(fd);
  return 0;
}

int PosixDisk::OpenForWriting(const std::string& name, std::unique_ptr<DiskWriter>* writer) {
  std::string path;
  if (int error = Resolve(name, true, &path)) return error;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || access(path.c_str(), W_OK) != 0) return err::kAccessDenied;
  }
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return FileErrorNumber(errno);
  // mkostemp makes the file private; give the new file the usual permissions.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  *writer = std::make_unique<PosixWriter>(fd, temp, path);
  return 0;
}

}  // namespace talven
