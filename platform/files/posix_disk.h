#pragma once

#include <string>

#include "common/disk.h"
#include "platform/files/posix_disk_writer.h"

namespace talven::files {

/// The programs' files on the Linux file system. A name without drive is in the current
/// directory; "B:" names the directory `drive_b`; "\" (and "/") separate directories. Reading
/// finds a file whose name matches without regard to case; writing creates the upper-case name
/// (or replaces the file that matched, or the file a link points to) only when the file is
/// complete (see OpenReplacingWriter). Only regular files are read or written: anything else is
/// error 75 at once. A `drive_b` folder that does not exist is drive B without a disk (71).
class PosixDisk : public Disk {
 public:
  explicit PosixDisk(std::string drive_b,
                     TemporaryKind temporary_kind = TemporaryKind::kUnnamedWhereSupported)
      : drive_b_(std::move(drive_b)), temporary_kind_(temporary_kind) {}

  int OpenForReading(const std::string& name, std::unique_ptr<DiskReader>* reader) override;
  int OpenForWriting(const std::string& name, std::unique_ptr<DiskWriter>* writer) override;

  /// The Linux path of a DOS name: 0 and the path of an existing file (or, when `for_writing`,
  /// of the file to create), or an error number.
  int Resolve(const std::string& name, bool for_writing, std::string* path) const;

 private:
  std::string drive_b_;
  TemporaryKind temporary_kind_;
};

}  // namespace talven::files
