#include "tools/talven_dir/listing_format.h"

#include <cstdio>

namespace talven::tools {
namespace {

constexpr const char* kLineEnd = "\r\n";
// The largest size that fits the ten columns of the size field; larger ones are shown in
// kilobytes so that the date keeps its columns.
constexpr std::uint64_t kLargestPlainSize = 9'999'999'999ULL;

std::string SizeField(const ListedEntry& entry) {
  char field[32];
  if (entry.is_directory) {
    std::snprintf(field, sizeof field, "%-10s", " <DIR>");
  } else if (entry.size <= kLargestPlainSize) {
    std::snprintf(field, sizeof field, "%10llu", static_cast<unsigned long long>(entry.size));
  } else {
    std::snprintf(field, sizeof field, "%9lluK",
                  static_cast<unsigned long long>(entry.size / 1024));
  }
  return field;
}

}  // namespace

std::string EntryLine(const ListedEntry& entry) {
  const std::tm& t = entry.modified;
  int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char line[96];
  std::snprintf(line, sizeof line, "%-8s %-3s%s %2d-%02d-%02d  %2d:%02d%c", entry.name.base.c_str(),
                entry.name.extension.c_str(), SizeField(entry).c_str(), t.tm_mon + 1, t.tm_mday,
                (t.tm_year + 1900) % 100, hour, t.tm_min, t.tm_hour < 12 ? 'a' : 'p');
  return line;
}

std::string ListingText(const std::vector<ListedEntry>& entries, std::uint64_t free_bytes) {
  std::string text = kLineEnd;
  text += std::string(" Volume in drive B has no label") + kLineEnd;
  text += std::string(" Directory of  B:\\") + kLineEnd;
  text += kLineEnd;
  for (const ListedEntry& entry : entries) text += EntryLine(entry) + kLineEnd;
  char closing[80];
  std::snprintf(closing, sizeof closing, "%9zu File(s) %10llu bytes free", entries.size(),
                static_cast<unsigned long long>(free_bytes));
  text += std::string(closing) + kLineEnd;
  return text;
}

}  // namespace talven::tools
