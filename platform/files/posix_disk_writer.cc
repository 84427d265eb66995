#include "platform/files/posix_disk_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/run_error.h"
#include "platform/files/errno_map.h"
#include "platform/signals/held_stop_signals.h"

namespace talven::files {
namespace {

constexpr int kLinkLimit = 40;  // as the kernel's own limit on links in a path
constexpr int kNameAttempts = 100;
constexpr std::string_view kTemporaryMark = ".talven-";

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that `path` names once every link is followed (it need not exist): 0, or the errno
// that stopped the search.
int FollowLinks(std::string path, std::string* target) {
  for (int links = 0; links < kLinkLimit; ++links) {
    char link[PATH_MAX];
    ssize_t size = readlink(path.c_str(), link, sizeof link);
    if (size < 0) {
      if (errno != EINVAL && errno != ENOENT) return errno;
      *target = path;  // not a link, or nothing there yet
      return 0;
    }
    if (static_cast<size_t>(size) == sizeof link) return ENAMETOOLONG;
    std::string to(link, static_cast<size_t>(size));
    size_t slash = path.rfind('/');
    path = to.front() == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  return ELOOP;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The temporary names of the files beside "NAME" start ".NAME.talven-PID-".
std::string TemporaryPrefix(const std::string& base) {
  return "." + base + std::string(kTemporaryMark);
}

// Removes the temporary files beside `base` that processes which no longer run left behind
// (killed in the moment of replacing, or on a file system without O_TMPFILE).
void RemoveLeftTemporaries(const std::string& directory, const std::string& base) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return;
  std::string prefix = TemporaryPrefix(base);
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    char* end = nullptr;
    long pid = std::strtol(entry->d_name + prefix.size(), &end, 10);
    if (pid <= 0 || *end != '-') continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

std::string RandomLetters() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;  // without random bytes, O_EXCL still keeps names apart
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(++counter * 37u);
  }
  std::string letters;
  for (unsigned char b : bytes) letters.push_back(kLetters[b % (sizeof kLetters - 1)]);
  return letters;
}

// The named new versions of the writers that let a stop end the program, as C strings for the
// handler. The program is single-threaded and the list is changed only with the stop signals
// held back, so the handler never sees it half changed.
std::vector<char*>& NamedTemporaries() {
  static auto* names = new std::vector<char*>;
  return *names;
}

void Register(const std::string& name) {
  if (char* copy = strdup(name.c_str())) NamedTemporaries().push_back(copy);
}

void Forget(const std::string& name) {
  auto& names = NamedTemporaries();
  const auto found =
      std::find_if(names.begin(), names.end(), [&](const char* held) { return name == held; });
  if (found == names.end()) return;
  std::free(*found);
  names.erase(found);
}

extern "C" void RemoveAndStop(int signal_number) {
  for (char* name : NamedTemporaries()) unlink(name);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

class ReplacingWriterOnDisk : public ReplacingWriter {
 public:
  ~ReplacingWriterOnDisk() override {
    std::optional<signals::HeldStopSignals> held;
    if (!temporary_.empty()) held.emplace();
    if (fd_ >= 0) close(fd_);
    RemoveTemporary();
  }

  int Open(const std::string& path, const ReplacingOptions& options) {
    ends_the_program_ = options.stops == StopHandling::kEndsTheProgram;
    if (!ends_the_program_) held_.emplace();
    if (int error = FollowLinks(path, &final_)) return Fail(error, true);
    directory_ = DirectoryOf(final_);
    mode_t mode = 0666 & ~CurrentUmask();
    struct stat old;
    bool replacing = lstat(final_.c_str(), &old) == 0;
    if (replacing) {
      // Never open what is not a regular file: a FIFO would wait for a reader, a device would
      // take the data.
      if (!S_ISREG(old.st_mode)) {
        system_error_ = S_ISDIR(old.st_mode) ? EISDIR : 0;
        return err::kAccessDenied;
      }
      if (faccessat(AT_FDCWD, final_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
      mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
      return Fail(errno, true);
    }
    RemoveLeftTemporaries(directory_, BaseOf(final_));

    if (options.temporary == TemporaryKind::kUnnamedWhereSupported &&
        access("/proc/self/fd", X_OK) == 0) {
      fd_ = open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 0777);
      if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return Fail(errno, true);
      }
    }
    if (fd_ < 0) {
      if (int error = CreateNamed(mode & 0777)) return error;
    }
    if (replacing && fchown(fd_, old.st_uid, old.st_gid) != 0) {
      [[maybe_unused]] int group_only = fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    }
    fchmod(fd_, mode);  // exact, whatever the umask, and after fchown, which drops set-id bits
    return 0;
  }

  int Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t put = write(fd_, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        return Fail(errno);
      }
      bytes.remove_prefix(static_cast<size_t>(put));
    }
    return 0;
  }

  int SetAside() override {
    signals::HeldStopSignals held;
    if (fsync(fd_) != 0 && errno != EINVAL) return Fail(errno);
    if (temporary_.empty()) {
      if (int error = LinkNamed()) return error;
    }
    int closed = close(fd_);
    fd_ = -1;
    return closed == 0 ? 0 : Fail(errno);
  }

  int Commit() override {
    signals::HeldStopSignals held;  // the file is in place, or still unnamed, when a stop ends
    if (fd_ >= 0) {
      if (fsync(fd_) != 0 && errno != EINVAL) return Fail(errno);
      if (temporary_.empty()) {
        // A new file gets its name in one step; an old one is replaced by a rename, so the new
        // version is named beside it for that moment.
        if (Link(final_) == 0) return Finish();
        if (errno != EEXIST) return Fail(errno);
        if (int error = LinkNamed()) return error;
      } else {
        int closed = close(fd_);
        fd_ = -1;
        if (closed != 0) return Fail(errno);
      }
    }
    if (rename(temporary_.c_str(), final_.c_str()) != 0) return Fail(errno);
    if (ends_the_program_) Forget(temporary_);
    temporary_.clear();
    return Finish();
  }

  int system_error() const override { return system_error_; }

 private:
  // Notes the system's error and gives the suite's number for it.
  int Fail(int errno_value, bool in_path = false) {
    system_error_ = errno_value;
    return FileErrorNumber(errno_value, in_path);
  }

  // A new file of a random name beside the final one, made with O_EXCL so that nothing planted
  // there is followed, and with the final mode from the start.
  int CreateNamed(mode_t mode) {
    signals::HeldStopSignals held;  // named and noted for removal together
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string candidate = Beside(RandomLetters());
      fd_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        Named(candidate);
        return 0;
      }
      if (errno != EEXIST) return Fail(errno, true);
    }
    return Fail(EEXIST);
  }

  std::string Beside(const std::string& letters) const {
    std::string name = TemporaryPrefix(BaseOf(final_)) + std::to_string(getpid()) + "-" + letters;
    return directory_ == "." ? name : directory_ + "/" + name;
  }

  // Gives the unnamed file the name `name`: 0, or -1 with errno set.
  int Link(const std::string& name) const {
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return -1;
    return linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
  }

  // Called with the stop signals held back.
  int LinkNamed() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string candidate = Beside(RandomLetters());
      if (Link(candidate) == 0) {
        Named(candidate);
        return 0;
      }
      if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
  }

  // The new version has the name `name` (called with the stop signals held back).
  void Named(const std::string& name) {
    temporary_ = name;
    if (ends_the_program_) Register(name);
  }

  void RemoveTemporary() {
    if (temporary_.empty()) return;
    unlink(temporary_.c_str());
    if (ends_the_program_) Forget(temporary_);
    temporary_.clear();
  }

  // The new name is in place: the directory entry is made durable too.
  int Finish() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    int dir = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
    return 0;
  }

  // First, so that it ends last, when the temporary file is gone: the stop signals held for the
  // writer's life (StopHandling::kHeldWhileOpen).
  std::optional<signals::HeldStopSignals> held_;
  bool ends_the_program_ = false;
  int fd_ = -1;
  int system_error_ = 0;
  std::string final_;
  std::string directory_;
  std::string temporary_;  // the named new version, while there is one
};

}  // namespace

int OpenReplacingWriter(const std::string& path, const ReplacingOptions& options,
                        std::unique_ptr<ReplacingWriter>* writer, int* system_error) {
  auto replacing = std::make_unique<ReplacingWriterOnDisk>();
  if (int error = replacing->Open(path, options)) {
    if (system_error != nullptr) *system_error = replacing->system_error();
    return error;
  }
  *writer = std::move(replacing);
  return 0;
}

int OpenReplacingWriter(const std::string& path, TemporaryKind kind,
                        std::unique_ptr<DiskWriter>* writer) {
  std::unique_ptr<ReplacingWriter> replacing;
  if (int error = OpenReplacingWriter(path, ReplacingOptions{kind}, &replacing)) return error;
  *writer = std::move(replacing);
  return 0;
}

void RemoveTemporariesOnStop() {
  NamedTemporaries();  // made now: the handler must never allocate
  struct sigaction action {};
  action.sa_handler = RemoveAndStop;
  sigemptyset(&action.sa_mask);
  for (const int s : signals::kStopSignals) sigaddset(&action.sa_mask, s);
  for (const int s : signals::kStopSignals) sigaction(s, &action, nullptr);
}

std::string FailureText(int error, int system_error) {
  return system_error != 0 ? std::strerror(system_error) : FileErrorText(error);
}

}  // namespace talven::files
