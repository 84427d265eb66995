#pragma once

#include <cstddef>
#include <string>

namespace talven::files {

/// What ReadBoundedFile accepts besides a regular file.
enum class ReadSource {
  kRegularFileOnly,
  /// Also a pipe or FIFO (standard input as /dev/stdin, a shell's <(...)), read until its last
  /// writer ends; the read waits for a writer to come.
  kRegularFileOrPipe,
};

/// Reads the file at `path` whole into `contents`, refusing what is not a regular file (or a
/// pipe, as `source` says) before reading a byte, so that a device such as /dev/zero or a
/// folder is never read, and refusing more than `limit` bytes. Returns "" when read, or why not
/// in words for a message "PATH: WHY": the system's text ("No such file or directory", "Is a
/// directory", "Permission denied"), "not a regular file", or "larger than N MiB" (then
/// `too_large`, when given, is set). Never reads more than `limit` + 1 bytes into memory.
std::string ReadBoundedFile(const std::string& path, size_t limit, ReadSource source,
                            std::string* contents, bool* too_large = nullptr);

/// "N MiB" (or "N bytes" for a limit that is not a whole number of MiB): how a limit is named.
std::string LimitText(size_t limit);

}  // namespace talven::files
