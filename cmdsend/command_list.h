#pragma once

#include <array>
#include <string>

#include "common/run_error.h"
#include "common/text_file.h"

namespace talven::cmdsend {

/// The command texts of the list file MERLOX: entry k holds item k (1 to 150); entry 0 is never
/// filled. Entries keep their texts until a later reading reaches them again.
class CommandList {
 public:
  static constexpr int kLastEntry = 150;

  /// Opens MERLOX in the current directory, reads up to 150 items into entries 1 onwards and
  /// closes it. A missing file is error 53; an unquoted last item without a line end, error 62.
  void Read(TextFile& file, Where where = Where::current());

  /// The entry at `index`, or nullptr when the list has no such entry (outside 0 to 150).
  const std::string* Find(int index) const;

 private:
  std::array<std::string, kLastEntry + 1> entries_;
};

}  // namespace talven::cmdsend
