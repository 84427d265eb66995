#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tools/talven_dir/dos_names.h"

namespace talven::tools {

/// One entry of a directory as the listing shows it.
struct ListedEntry {
  DosName name;
  bool is_directory = false;
  std::uint64_t size = 0;
  std::tm modified{};  ///< local time of the last change
};

/// One entry line: the name in columns 1 to 8, the extension in 10 to 12, the size (or
/// "<DIR>") ending in column 22, the date month-day-year with its hyphens in columns 26 and 29,
/// the time as hours, minutes and "a" or "p". No line end.
std::string EntryLine(const ListedEntry& entry);

/// The whole listing in the layout of a DOS directory listing of drive B's root: header lines,
/// one line per entry, the closing line with the count and the free bytes; CR LF after every
/// line.
std::string ListingText(const std::vector<ListedEntry>& entries, std::uint64_t free_bytes);

}  // namespace talven::tools
