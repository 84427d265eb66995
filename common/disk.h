#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace talven {

/// A file open for reading. Read returns the count of bytes read (0 at the end) or, negated, the
/// number of the run-time error that stopped it.
class DiskReader {
 public:
  virtual ~DiskReader() = default;
  virtual long Read(char* buffer, size_t size) = 0;
};

/// A file being written beside the one it will replace. Both calls return 0 or an error number.
/// A writer dropped without Commit leaves the old file as it was.
class DiskWriter {
 public:
  virtual ~DiskWriter() = default;
  virtual int Write(std::string_view bytes) = 0;
  /// Makes the written bytes the file's content, replacing the old file in one step.
  virtual int Commit() = 0;
};

/// The files of the programs, named as typed: upper-cased, "B:" for the second drive, "\" as the
/// directory separator. Errors come back as the suite's error numbers.
class Disk {
 public:
  virtual ~Disk() = default;
  /// 0 and a reader, or an error number (53 not found, 76 path not found, 75 access denied...).
  virtual int OpenForReading(const std::string& name, std::unique_ptr<DiskReader>* reader) = 0;
  /// 0 and a writer, or an error number.
  virtual int OpenForWriting(const std::string& name, std::unique_ptr<DiskWriter>* writer) = 0;
};

}  // namespace talven
