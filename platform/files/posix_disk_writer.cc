#include "platform/files/posix_disk_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/run_error.h"
#include "platform/files/errno_map.h"
#include "platform/files/file_lock.h"
#include "platform/files/link_walk.h"
#include "platform/files/stale_temporaries.h"
#include "platform/signals/held_stop_signals.h"

namespace talven::files {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::string_view kTemporaryMark = ".talven-";
constexpr size_t kNameMax = 255;   // NAME_MAX of the file systems Linux has
constexpr size_t kPidDigits = 10;  // a pid is an int
constexpr size_t kRandomLetters = 6;
// The longest NAME kept whole in ".NAME.talven-PID-XXXXXX".
constexpr size_t kLongestStem =
    kNameMax - 1 - kTemporaryMark.size() - kPidDigits - 1 - kRandomLetters;
constexpr size_t kStemHashDigits = 8;
constexpr char kAclXattr[] = "system.posix_acl_access";

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// NAME itself, or for a name too long to take the rest of a temporary name its first
// characters, "~" and a hash of the whole name, so that the temporaries of two long names that
// begin alike stay apart.
std::string Stem(const std::string& base) {
  if (base.size() <= kLongestStem) return base;
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : base) hash = (hash ^ c) * 16777619u;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string stem = base.substr(0, kLongestStem - 1 - kStemHashDigits) + "~";
  for (int shift = 28; shift >= 0; shift -= 4) stem.push_back(kHex[(hash >> shift) & 15]);
  return stem;
}

// The temporary names of the files beside "NAME" start ".STEM.talven-PID-".
std::string TemporaryPrefix(const std::string& base) {
  return "." + Stem(base) + std::string(kTemporaryMark);
}

// Removes the temporary files beside `base` that writers which no longer run left behind
// (killed in the moment of replacing, or on a file system without O_TMPFILE). A writer holds a
// lock on its temporary for as long as the temporary exists, also a set-aside one, so one that can
// be locked is no one's work in progress, whatever process, namespace or host made it.
void RemoveLeftTemporaries(const std::string& directory, const std::string& base) {
  const std::string stem = Stem(base);
  RemoveStaleTemporaries(directory, [&](std::string_view name) { return name == stem; });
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
    if (int error = ResolveLinks(path, &final_)) return Fail(error, true);
    directory_ = DirectoryOf(final_);
    mode_t mode = 0666 & ~CurrentUmask();
    bool replacing = lstat(final_.c_str(), &old_) == 0;
    if (replacing) {
      // Never open what is not a regular file: a FIFO would wait for a reader, a device would
      // take the data.
      if (!S_ISREG(old_.st_mode)) {
        system_error_ = S_ISDIR(old_.st_mode) ? EISDIR : 0;
        return err::kAccessDenied;
      }
      if (faccessat(AT_FDCWD, final_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
      if (!ModeLetsWrite(old_)) return Fail(EACCES);
      mode = old_.st_mode & 07777;
      in_place_ = old_.st_nlink > 1;
      if (int error = ReadAttributes()) return error;
    } else if (errno != ENOENT) {
      return Fail(errno, true);
    }
    RemoveLeftTemporaries(directory_, BaseOf(final_));

    // Where the old file has an access list, the new version is open to its owner alone until it
    // has that list: its group bits are the list's mask, wider than what the owning group had.
    const mode_t first_mode = acl_.has_value() ? mode & 0700 : mode & 0777;
    if (options.temporary == TemporaryKind::kUnnamedWhereSupported &&
        access("/proc/self/fd", X_OK) == 0) {
      fd_ = open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, first_mode);
      if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return Fail(errno, true);
      }
      if (fd_ >= 0) TryLockExclusive(fd_);  // held until named and put in place
    }
    if (fd_ < 0) {
      if (int error = CreateNamed(first_mode)) return error;
    }
    if (replacing && fchown(fd_, old_.st_uid, old_.st_gid) != 0) {
      [[maybe_unused]] int group_only = fchown(fd_, static_cast<uid_t>(-1), old_.st_gid);
    }
    if (replacing) {
      if (int error = CopyAccessList()) return error;
    }
    fchmod(fd_, mode);  // exact, whatever the umask, and after fchown, which drops set-id bits
    if (replacing) CopyUserAttributes();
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
    // The descriptor stays open: its lock tells RemoveStaleTemporaries that the file is alive.
    return 0;
  }

  int Commit() override {
    signals::HeldStopSignals held;  // the file is in place, or still unnamed, when a stop ends
    if (fd_ >= 0) {
      if (fsync(fd_) != 0 && errno != EINVAL) return Fail(errno);
      if (in_place_) {
        if (temporary_.empty()) {
          if (int error = LinkNamed()) return error;
        }
        return CommitInPlace();
      }
      if (temporary_.empty()) {
        // A new file gets its name in one step; an old one is replaced by a rename, so the new
        // version is named beside it for that moment.
        if (Link(final_) == 0) return Finish();
        if (errno != EEXIST) return Fail(errno);
        if (int error = LinkNamed()) return error;
      }
    } else if (in_place_) {
      return CommitInPlace();
    }
    if (rename(temporary_.c_str(), final_.c_str()) != 0) return Fail(errno);
    if (ends_the_program_) Forget(temporary_);
    temporary_.clear();
    return Finish();
  }

  int system_error() const override { return system_error_; }

 private:
  // The kernel lets root write any file: a file without write permission for its owner (when
  // root owns it) or for anyone is read-only for root too. For another user the kernel's own
  // check, access lists included, has decided.
  static bool ModeLetsWrite(const struct stat& st) {
    if (geteuid() != 0) return true;
    return (st.st_mode & (st.st_uid == 0 ? S_IWUSR : (S_IWUSR | S_IWGRP | S_IWOTH))) != 0;
  }

  // The value of the extended attribute `name` of the old file: 0 or the errno (ENODATA when it
  // has none).
  int GetAttribute(const char* name, std::string* value) const {
    for (int attempt = 0; attempt < 5; ++attempt) {  // it may grow between the two calls
      const ssize_t size = lgetxattr(final_.c_str(), name, nullptr, 0);
      if (size < 0) return errno;
      value->assign(static_cast<size_t>(size), '\0');
      const ssize_t got = lgetxattr(final_.c_str(), name, value->data(), value->size());
      if (got >= 0) {
        value->resize(static_cast<size_t>(got));
        return 0;
      }
      if (errno != ERANGE) return errno;
    }
    return ERANGE;
  }

  // Notes the old file's access list and user attributes, to give them to the new version. An
  // access list that cannot be read fails the save: without it the new version could give more
  // than the old file did. User attributes that cannot be read are left out.
  int ReadAttributes() {
    std::string acl;
    const int got = GetAttribute(kAclXattr, &acl);
    if (got == 0) {
      acl_ = std::move(acl);
    } else if (got != ENODATA && got != EOPNOTSUPP) {
      return Fail(got);
    }
    const ssize_t size = llistxattr(final_.c_str(), nullptr, 0);
    if (size <= 0) return 0;
    std::string names(static_cast<size_t>(size), '\0');
    const ssize_t listed = llistxattr(final_.c_str(), names.data(), names.size());
    if (listed <= 0) return 0;
    names.resize(static_cast<size_t>(listed));
    for (size_t at = 0; at < names.size();) {
      const std::string name = names.c_str() + at;
      at += name.size() + 1;
      std::string value;
      if (name.rfind("user.", 0) == 0 && GetAttribute(name.c_str(), &value) == 0) {
        user_attributes_.emplace_back(name, std::move(value));
      }
    }
    return 0;
  }

  // The new version gets the old file's access list, or none where it had none (a list that the
  // folder's default list gave the new file goes): 0, or the error of a failure, which would
  // leave the new version more open than the old file.
  int CopyAccessList() {
    if (acl_.has_value()) {
      if (fsetxattr(fd_, kAclXattr, acl_->data(), acl_->size(), 0) != 0) return Fail(errno);
    } else if (fremovexattr(fd_, kAclXattr) != 0 && errno != ENODATA && errno != EOPNOTSUPP) {
      return Fail(errno);
    }
    return 0;
  }

  // User attributes give no one access: one that cannot be set is left out.
  void CopyUserAttributes() {
    for (const auto& [name, value] : user_attributes_) {
      [[maybe_unused]] int set = fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0);
    }
  }

  // A file with more than one link keeps them all: once the new version is complete on the disk
  // under its hidden name, it is copied over the old content in place, as editors do. A crash or
  // SIGKILL during the copy (the stop signals are held back) leaves the file torn, but the whole
  // new version stays beside it under the hidden name until the next save of the file; a write
  // that fails during the copy leaves that hidden file too. Space for the copy is reserved
  // first, so that a full disk fails before anything of the old content is overwritten.
  int CommitInPlace() {
    const int source = fd_ >= 0 ? fd_ : open(temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return Fail(errno);
    const int result = CopyOver(source);
    if (source != fd_) close(source);
    if (result != 0) return result;
    RemoveTemporary();
    return Finish();
  }

  int CopyOver(int source) {
    struct stat from;
    if (fstat(source, &from) != 0) return Fail(errno);
    const int target =
        open(final_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (target < 0) return Fail(errno);
    struct stat to;
    const int same = fstat(target, &to) != 0                                ? errno
                     : to.st_dev != old_.st_dev || to.st_ino != old_.st_ino ? ESTALE  // replaced
                                                                            : 0;
    if (same != 0) {
      close(target);
      return Fail(same);
    }
    if (fallocate(target, FALLOC_FL_KEEP_SIZE, 0, from.st_size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
      const int error = Fail(errno);
      close(target);
      return error;
    }
    char buffer[1 << 16];
    off_t at = 0;
    int failure = 0;
    while (failure == 0 && at < from.st_size) {
      const ssize_t got = pread(source, buffer, sizeof buffer, at);
      if (got <= 0) {
        failure = got < 0 ? errno : EIO;
        break;
      }
      for (ssize_t put_all = 0; put_all < got;) {
        const ssize_t put = pwrite(target, buffer + put_all, got - put_all, at + put_all);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
          failure = errno;
          break;
        }
        put_all += put;
      }
      at += got;
    }
    if (failure == 0 && ftruncate(target, from.st_size) != 0) failure = errno;
    if (failure == 0 && fsync(target) != 0 && errno != EINVAL) failure = errno;
    if (close(target) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
      // The old content may be torn: the complete new version stays under its hidden name.
      if (ends_the_program_) Forget(temporary_);
      temporary_.clear();
      return Fail(failure);
    }
    return 0;
  }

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
      fd_ = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      struct stat made;
      // The lock is held while the file is open: see RemoveLeftTemporaries.
      if (fd_ >= 0 && TryLockExclusive(fd_) == 0 && fstat(fd_, &made) == 0 && made.st_nlink == 0) {
        // Another run took it for a dead writer's before it was locked: a new name.
        close(fd_);
        fd_ = -1;
        continue;
      }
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
  std::string temporary_;           // the named new version, while there is one
  struct stat old_ {};              // the file replaced
  bool in_place_ = false;           // written over in place: the file has more than one link
  std::optional<std::string> acl_;  // the old file's access list
  std::vector<std::pair<std::string, std::string>> user_attributes_;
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
