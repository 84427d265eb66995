#include "platform/pdf_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/file_port.h"
#include "platform/render_module_loader.h"

namespace talven {
namespace {

// The file a chain of links ends at (the path itself when it is no link), so that replacing it
// keeps the link.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) break;
    std::string next(target, static_cast<size_t>(length));
    if (next[0] != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = next;
  }
  return path;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RandomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

class PdfDestination : public JobDestination {
 public:
  PdfDestination(std::string path, RenderSettings settings)
      : path_(std::move(path)), settings_(std::move(settings)) {}
  ~PdfDestination() override { Discard(); }

  std::string Name() const override { return "pdf:" + path_; }

  PrinterStatus Open(std::string* reason) override {
    render_ = LoadRenderModule(reason);
    if (render_ == nullptr) return PrinterStatus::kIoError;
    final_path_ = FollowLinks(path_);
    const std::string folder = FolderOf(final_path_);
    fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      // No unnamed files here: a name of random letters, made exclusively.
      for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        temp_path_ = final_path_ + "." + RandomSuffix() + ".tmp";
        fd_ = open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
      }
      if (fd_ < 0) temp_path_.clear();
    }
    if (fd_ < 0) {
      const int error = errno;
      *reason = "cannot write in " + folder + ": " + std::strerror(error);
      return StatusOfWriteErrno(error);
    }
    return PrinterStatus::kOk;
  }

  bool Deliver(std::string_view stream, const NoteLine& note, std::string* reason) override {
    preview::RenderSummary summary;
    const std::string pdf =
        render_->render_pdf(stream, preview::kLetter, settings_.fonts, &summary);
    // The run draws once: its font caches go now, so that leak checkers see a clean exit.
    render_->release_font_caches();
    for (const std::string& line : UnknownFontNotes(summary, settings_)) note(line);
    if (summary.pages.empty()) {
      note(Name() + ": no page: the stream puts nothing on paper; " + path_ +
           " was left as it was");
      return true;
    }
    if (pdf.empty()) {
      *reason = "the PDF could not be made; nothing was kept";
      return false;
    }
    if (!WriteAll(pdf) || !KeepMode() || !Link()) {
      *reason = "cannot write " + path_ + ": " + std::strerror(errno) + "; nothing was kept";
      return false;
    }
    return true;
  }

 private:
  bool WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t put = write(fd_, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
  }

  // A replaced file keeps its permissions; a new one gets what the umask leaves of 0666 (the
  // unnamed file already has that).
  bool KeepMode() {
    struct stat old;
    if (stat(final_path_.c_str(), &old) != 0) return true;
    return fchmod(fd_, old.st_mode & 07777) == 0;
  }

  bool Link() {
    if (temp_path_.empty()) {
      const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
      for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = final_path_ + "." + RandomSuffix() + ".tmp";
        if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          temp_path_ = name;
          break;
        }
        if (errno != EEXIST) return false;
      }
      if (temp_path_.empty()) return false;
    }
    if (close(fd_) != 0) {
      fd_ = -1;
      return false;
    }
    fd_ = -1;
    if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) return false;
    temp_path_.clear();
    return true;
  }

  void Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_path_.empty()) unlink(temp_path_.c_str());
    temp_path_.clear();
  }

  std::string path_;
  RenderSettings settings_;
  std::string final_path_;
  const preview::RenderModule* render_ = nullptr;
  std::string temp_path_;  // the named temporary, when there is one
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<JobDestination> MakePdfDestination(std::string path, RenderSettings settings) {
  return std::make_unique<PdfDestination>(std::move(path), std::move(settings));
}

}  // namespace talven
