#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace talven::render {

/// A file that page output writes, made by the caller, which decides how it is stored. Its
/// bytes become the file named at its opening only at Commit; dropped before, it leaves
/// nothing. Each call returns 0 or the system's error (errno) that stopped it.
class PageFile {
 public:
  PageFile() = default;
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;
  virtual ~PageFile() = default;
  /// Appends `bytes`.
  virtual int Write(std::string_view bytes) = 0;
  /// Every byte is written: the file may let go of what it holds open until Commit.
  virtual int Finish() = 0;
  /// Puts the file in place under its name, replacing what is there.
  virtual int Commit() = 0;
};

/// Opens the file that will become `path`: the file, or nothing with `reason` saying why, for a
/// message "cannot write PATH: REASON".
using PageFileOpener =
    std::function<std::unique_ptr<PageFile>(const std::string& path, std::string& reason)>;

}  // namespace talven::render
