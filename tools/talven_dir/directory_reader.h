#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/talven_dir/listing_format.h"

namespace talven::tools {

/// What the listing shows of a real directory.
struct DirectoryContents {
  std::vector<ListedEntry> entries;
  std::uint64_t free_bytes = 0;
};

/// Reads the files and subdirectories of `path` (symbolic links followed; hidden entries, whose
/// names begin with a dot, and other kinds of entry left out), gives them their DOS names and
/// sorts them by those names; a link to nothing is left out too. Returns false with a message
/// "PATH: REASON" when the directory cannot be read whole, also when an entry cannot be looked at
/// (a directory that may be listed but not searched: PATH is the directory), so that a listing is
/// never short of an entry.
bool ReadDirectory(const std::string& path, DirectoryContents* contents, std::string* message);

}  // namespace talven::tools
