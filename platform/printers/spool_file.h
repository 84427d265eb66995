#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "render/pwg_raster.h"

namespace talven::printers {

/// The folder a job's drawn pages are kept in until they are sent: TMPDIR when set, else
/// /var/tmp (on disk where /tmp is kept in memory), else /tmp.
std::string SpoolFolder();

/// A file of a job's drawn pages, so that a long job holds no more than a page in memory. No
/// other process sees it and nothing of it is left behind: it has no name (or loses it as soon
/// as it is made) and goes when this object goes.
class SpoolFile : public render::PwgOutput {
 public:
  SpoolFile() = default;
  ~SpoolFile() override;
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  /// Makes the file in `folder`; false with the reason in error().
  bool Open(const std::string& folder);
  bool Append(std::string_view bytes) override;
  bool Overwrite(size_t offset, std::string_view bytes) override;
  /// Reads `size` bytes at `offset` into `buffer`; false with the reason in error() when they
  /// are not all there.
  bool Read(size_t offset, char* buffer, size_t size);

  size_t size() const { return size_; }
  /// Why the last call failed: the folder and the system's words.
  const std::string& error() const { return error_; }

 private:
  bool Fail(const char* what);

  int fd_ = -1;
  size_t size_ = 0;
  std::string folder_;
  std::string error_;
};

}  // namespace talven::printers
