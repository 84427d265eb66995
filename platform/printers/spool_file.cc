#include "platform/printers/spool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace talven::printers {

std::string SpoolFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  struct stat info {};
  if (stat("/var/tmp", &info) == 0 && S_ISDIR(info.st_mode) && access("/var/tmp", W_OK) == 0) {
    return "/var/tmp";
  }
  return "/tmp";
}

SpoolFile::~SpoolFile() {
  if (fd_ >= 0) close(fd_);
}

bool SpoolFile::Fail(const char* what) {
  error_ = std::string("the drawn pages could not be ") + what + " in " + folder_ + ": " +
           std::strerror(errno);
  return false;
}

bool SpoolFile::Open(const std::string& folder) {
  folder_ = folder;
  // A file without a name where the file system makes one, else a named one unlinked at once.
  fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = folder + "/talven-job-XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    fd_ = mkostemp(path.data(), O_CLOEXEC);
    if (fd_ >= 0) unlink(path.data());
  }
  return fd_ >= 0 || Fail("kept");
}

bool SpoolFile::Append(std::string_view bytes) {
  if (!Overwrite(size_, bytes)) return false;
  size_ += bytes.size();
  return true;
}

bool SpoolFile::Overwrite(size_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = ENOSPC;
      return Fail("kept");
    }
    bytes.remove_prefix(static_cast<size_t>(done));
    offset += static_cast<size_t>(done);
  }
  return true;
}

bool SpoolFile::Read(size_t offset, char* buffer, size_t size) {
  while (size > 0) {
    const ssize_t done = pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return Fail("read back");
    }
    buffer += done;
    size -= static_cast<size_t>(done);
    offset += static_cast<size_t>(done);
  }
  return true;
}

}  // namespace talven::printers
