#pragma once

#include <string>

#include "common/disk.h"

namespace talven {

/// The programs' files on the Linux file system. A name without drive is in the current
/// directory; "B:" names the directory `drive_b`; "\" (and "/") separate directories. Reading
/// finds a file whose name matches without regard to case; writing creates the upper-case name
/// (or replaces the file that matched) only when the file is complete.
class PosixDisk : public Disk {
 public:
  explicit PosixDisk(std::string drive_b) : drive_b_(std::move(drive_b)) {}

  int OpenForReading(const std::string& name, std::unique_ptr<DiskReader>* reader) override;
  int OpenForWriting(const std::string& name, std::unique_ptr<DiskWriter>* writer) override;

  /// The Linux path of a DOS name: 0 and the path of an existing file (or, when `for_writing`,
  /// of the file to create), or an error number.
  int Resolve(const std::string& name, bool for_writing, std::string* path) const;

 private:
  std::string drive_b_;
};

}  // namespace talven
